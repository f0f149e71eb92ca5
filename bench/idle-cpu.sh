#!/usr/bin/env bash
# idle-cpu.sh: what the open app costs while nobody touches it.
#
#   bench/idle-cpu.sh [SORVANTO [SECONDS]]
#
# Starts the app on the smart-scan page (its round button breathing) under a
# throw-away X server and home, lets the launch settle, then reads the
# process's user and system CPU time from /proc/<pid>/stat over SECONDS
# (20 by default) and prints the share of one core it used. Pass a second
# executable as SORVANTO to compare builds on the same machine.
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

app="$(realpath "${1:-build/release/VelmoraMain/Sorvanto}")"
seconds="${2:-20}"
settle=10

work="$(mktemp -d)"
chmod 700 "$work"
server=""
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; [ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

start_xvfb "$work"
server="$xvfb_pid"
[ -n "$display" ] || { echo "no X display" >&2; exit 1; }

mkdir -m 700 "$work/home"
DISPLAY=":$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=xcb "$app" &
pid=$!

# Fields 14 and 15 of /proc/<pid>/stat, after the command name in parentheses.
ticks() { sed 's/^.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}'; }

sleep "$settle"
before="$(ticks)"
start="$(date +%s.%N)"
sleep "$seconds"
after="$(ticks)"
end="$(date +%s.%N)"
hz="$(getconf CLK_TCK)"
awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v hz="$hz" -v app="$app" 'BEGIN {
    cpu = (a - b) / hz; wall = e - s;
    printf "%s: %.2f s CPU in %.1f s at rest = %.2f %% of one core\n", app, cpu, wall, 100 * cpu / wall
}'
