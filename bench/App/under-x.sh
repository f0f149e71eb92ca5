#!/usr/bin/env bash
# under-x.sh: the app's window benchmarks under a real X server that shares
# two loaded cores with them, as a user's desktop does when the machine is busy.
#
#   bench/App/under-x.sh FILTER ROUNDS BENCH [BENCH...]
#
# BENCH are ListsBench or HistoryBench executables (of one or several
# builds); FILTER is their --benchmark_filter. One Xvfb and LOOPS busy loops
# (2 unless set) are pinned with taskset to CORES ("6,7" unless set), and
# ROUNDS rounds each run every BENCH in turn on the same cores, against that
# X server (QT_QPA_PLATFORM=xcb), in a tmpfs of its own in a private mount
# namespace (root), so the journal's synced writes stay out of the figures.
# An offscreen run would hide the window's wait for its X server.
#
# Prints each run's lines as "round bench name counter=value ..." (times in
# ms) and the machine's load before each run: the cores are pinned, but
# nothing keeps other work off them.
set -euo pipefail
source "$(dirname "$0")/../xvfb.sh"

filter="$1"
rounds="$2"
shift 2
cores="${CORES:-6,7}"
loops="${LOOPS:-2}"

work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

start_xvfb "$work" taskset -c "$cores"
pids+=("$xvfb_pid")
[ -n "$display" ] || { echo "no X display" >&2; exit 1; }

for _ in $(seq 1 "$loops"); do
    taskset -c "$cores" sh -c 'while :; do :; done' &
    pids+=($!)
done

for round in $(seq 1 "$rounds"); do
    for bench in "$@"; do
        bench="$(realpath "$bench")"
        echo "# round $round $bench load $(cut -d' ' -f1-3 /proc/loadavg)"
        mnt="$work/tmp"
        mkdir -p "$mnt"
        DISPLAY=":$display" QT_QPA_PLATFORM=xcb unshare -m sh -c \
            "mount -t tmpfs tmpfs '$mnt' && TMPDIR='$mnt' taskset -c '$cores' '$bench' --benchmark_filter='$filter' \
             --benchmark_format=json --benchmark_out='$mnt/out.json' >/dev/null 2>&1; cat '$mnt/out.json'" >"$work/out.json" || true
        build="${bench%%/build/*}"
        python3 - "$round" "${build##*/}" "$work/out.json" <<'EOF'
import json, sys
round_, build, path = sys.argv[1:]
try:
    runs = json.load(open(path))["benchmarks"]
except Exception as error:
    print(round_, build, "no output:", error)
    sys.exit()
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations", "real_time",
        "cpu_time", "time_unit", "family_index", "per_family_instance_index", "aggregate_name", "error_occurred"}
for run in runs:
    fields = [f"{key}={value:.2f}" if abs(value) < 10 else f"{key}={value:.1f}"
              for key, value in run.items() if key not in skip and isinstance(value, (int, float))]
    error = f" error={run['error_message']}" if run.get("error_occurred") else ""
    print(round_, build, run["name"], f"time={run['real_time']:.1f}", *fields, error)
EOF
    done
done
