#!/usr/bin/env bash
# safety-core-compare.sh: builds of SafetyCoreBench side by side, on a tmpfs
# of their own, on the disk and on a file system image, in interleaved rounds.
#
#   bench/safety-core-compare.sh EARLIER [LATER...] [ROUNDS [FILTER [DISK_DIR [IMAGE]]]]
#
# The leading arguments that are executable files are SafetyCoreBench
# builds, the first the one the others are compared with. ROUNDS (3 by
# default) rounds each run every build in turn with FILTER (a
# --benchmark_filter, "/(1000|10000|50000)/" by default), first on a tmpfs
# mounted in a private mount namespace (needs root: the sandbox refuses
# /dev/shm, which lies under the protected /dev), then in DISK_DIR (/tmp by
# default), where every journal append waits for its fsync, then, when IMAGE
# names a file system image (say one made by `mkfs.ext4 -I 128`), on that
# image loop-mounted in a private mount namespace; with IMAGE_IN_MEMORY=1 each
# run mounts a fresh copy of the image held on a private tmpfs instead, so
# no run meets what an earlier one left on it and the disk's writeback does
# not time it: what is left is the file system's own work. Prints every run and then,
# per step, size and file system, the median wall time of each build and its
# ratio to the first; and, where a run held both, each build's emptying of
# the Trash over its purge of as many stored items.
set -euo pipefail

builds=()
while [ $# -gt 0 ] && [ -f "$1" ] && [ -x "$1" ]; do
    builds+=("$(realpath "$1")")
    shift
done
if [ "${#builds[@]}" -lt 1 ]; then
    echo "usage: $0 BUILD [MORE...] [ROUNDS [FILTER [DISK_DIR [IMAGE]]]]" >&2
    exit 2
fi
rounds="${1:-3}"
filter="${2:-/(1000|10000|50000)/}"
disk="${3:-/tmp}"
image="${4:-}"
[ -z "$image" ] || image="$(realpath "$image")"

results="$(mktemp)"
mnt="$(mktemp -d)"
held="$(mktemp -d)"
trap 'rm -f "$results"; rmdir "$mnt" "$held" 2>/dev/null || true' EXIT

systems=(tmpfs disk)
[ -z "$image" ] || systems+=(image)

run() {  # build-number executable file-system
    local output
    case "$3" in
    tmpfs) output="$(unshare -m sh -c "mount -t tmpfs tmpfs '$mnt' && TMPDIR='$mnt' '$2' --benchmark_filter='$filter'" 2>&1)" ;;
    image)
        local source="'$image'" copy=""
        if [ "${IMAGE_IN_MEMORY:-0}" = 1 ]; then
            copy="mount -t tmpfs tmpfs '$held' && cp --sparse=always '$image' '$held/image' && "
            source="'$held/image'"
        fi
        output="$(unshare -m sh -c "${copy}mount -o loop $source '$mnt' && chmod 1777 '$mnt' && TMPDIR='$mnt' '$2' --benchmark_filter='$filter'" 2>&1)" ;;
    *) output="$(TMPDIR="$disk" "$2" --benchmark_filter="$filter" 2>&1)" ;;
    esac
    # "BM_Plan/1000/iterations:1   67.4 ms ..." → "1 tmpfs BM_Plan/1000 67.4"
    echo "$output" | awk -v build="$1" -v fs="$3" '/^BM_/ { split($1, name, "/iterations"); print build, fs, name[1], $2 }' |
        tee -a "$results"
}

for round in $(seq 1 "$rounds"); do
    echo "round $round"
    for fs in "${systems[@]}"; do
        for b in "${!builds[@]}"; do run "$b" "${builds[$b]}" "$fs"; done
    done
done

median() {  # build file-system step
    awk -v build="$1" -v fs="$2" -v step="$3" '$1 == build && $2 == fs && $3 == step { print $4 }' "$results" |
        sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) printf "%.3f", b / a; else print "-" }'; }

echo
for b in "${!builds[@]}"; do echo "build $b: ${builds[$b]}"; done
echo "median wall ms: step  file-system  build 0 … build n  (each build / build 0)"
for fs in "${systems[@]}"; do
    for step in $(awk -v fs="$fs" '$2 == fs { print $3 }' "$results" | sort -u -t/ -k1,1 -k2,2n); do
        line="$step  $fs"
        ratios=""
        first="$(median 0 "$fs" "$step")"
        for b in "${!builds[@]}"; do
            m="$(median "$b" "$fs" "$step")"
            line="$line  $m"
            [ "$b" -eq 0 ] || ratios="$ratios  $(ratio "$first" "$m")"
        done
        echo "$line ($ratios )"
    done
done

echo
echo "emptying the Trash / purging as many stored items, medians: size  file-system  build 0 … build n"
for fs in "${systems[@]}"; do
    for size in $(awk -v fs="$fs" '$2 == fs && $3 ~ /^BM_EmptyTrash\// { split($3, p, "/"); print p[2] }' "$results" | sort -un); do
        line="$size  $fs"
        for b in "${!builds[@]}"; do
            line="$line  $(ratio "$(median "$b" "$fs" "BM_Purge/$size")" "$(median "$b" "$fs" "BM_EmptyTrash/$size")")"
        done
        echo "$line"
    done
done
