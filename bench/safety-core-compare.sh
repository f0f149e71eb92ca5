#!/usr/bin/env bash
# safety-core-compare.sh: two builds of SafetyCoreBench side by side, on a
# tmpfs of their own and on the disk, in interleaved rounds.
#
#   bench/safety-core-compare.sh EARLIER LATER [ROUNDS [FILTER [DISK_DIR]]]
#
# EARLIER and LATER are SafetyCoreBench executables; ROUNDS (3 by default)
# rounds each run EARLIER then LATER with FILTER (a --benchmark_filter,
# "/(1000|10000|50000)/" by default), first on a tmpfs mounted in a private
# mount namespace (needs root: the sandbox refuses /dev/shm, which lies under
# the protected /dev), then in DISK_DIR (/tmp by default), where every
# journal append waits for its fsync. Prints every run and then, per step,
# size and file system, the median wall time of each build and their ratio.
set -euo pipefail

earlier="$(realpath "$1")"
later="$(realpath "$2")"
rounds="${3:-3}"
filter="${4:-/(1000|10000|50000)/}"
disk="${5:-/tmp}"

results="$(mktemp)"
mnt="$(mktemp -d)"
trap 'rm -f "$results"; rmdir "$mnt" 2>/dev/null || true' EXIT

run() {  # build-name executable file-system
    local output
    if [ "$3" = tmpfs ]; then
        output="$(unshare -m sh -c "mount -t tmpfs tmpfs '$mnt' && TMPDIR='$mnt' '$2' --benchmark_filter='$filter'" 2>&1)"
    else
        output="$(TMPDIR="$disk" "$2" --benchmark_filter="$filter" 2>&1)"
    fi
    # "BM_Plan/1000/iterations:1   67.4 ms ..." → "earlier tmpfs BM_Plan/1000 67.4"
    echo "$output" | awk -v build="$1" -v fs="$3" '/^BM_/ { split($1, name, "/iterations"); print build, fs, name[1], $2 }' |
        tee -a "$results"
}

for round in $(seq 1 "$rounds"); do
    echo "round $round"
    for fs in tmpfs disk; do
        run earlier "$earlier" "$fs"
        run later "$later" "$fs"
    done
done

echo
echo "median wall ms: step  file-system  earlier  later  later/earlier"
for fs in tmpfs disk; do
    for step in $(awk -v fs="$fs" '$2 == fs { print $3 }' "$results" | sort -u -t/ -k1,1 -k2,2n); do
        median() {
            awk -v build="$1" -v fs="$fs" -v step="$step" '$1 == build && $2 == fs && $3 == step { print $4 }' "$results" |
                sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
        }
        a="$(median earlier)"
        b="$(median later)"
        ratio="$(awk -v a="$a" -v b="$b" 'BEGIN { if (a > 0 && b > 0) printf "%.3f", b / a; else print "-" }')"
        echo "$step  $fs  $a  $b  $ratio"
    done
done
