#!/usr/bin/env bash
# Starts the real app under a throw-away X server with a throw-away home,
# finds its main window (titled "Sorvanto", with a window class, shown),
# expects it at 1080×700, closes it as a window manager would and expects a
# clean exit. Exit 77 (skipped) without Xvfb or
# xwininfo. The X server picks a free display itself and tells it through a
# descriptor (-displayfd), so servers started beside it cannot take the same
# one.
#
# Usage: window-opens.sh <Sorvanto executable> <close-x-window executable>
set -euo pipefail

app="$1"
closer="$2"

if [ "${3:-}" != "--inside" ]; then
    for tool in Xvfb xwininfo; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
            exit 77
        fi
    done
    home="$(mktemp -d)"
    chmod 700 "$home"
    server=""
    # The server is waited for: one still ending removes the socket of its
# display, which a server started next may have taken again.
trap '[ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; } || true; rm -rf "$home"' EXIT
    # The server writes its display number once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
    server=$!
    display=""
    for _ in $(seq 1 150); do
        display="$(head -n 1 "$home/display" 2>/dev/null || true)"
        [ -n "$display" ] && break
        if ! kill -0 "$server" 2>/dev/null; then
            echo "FAIL: the X server ended before it took a display"
            cat "$home/xvfb.log"
            exit 1
        fi
        sleep 0.1
    done
    if [ -z "$display" ]; then
        echo "FAIL: the X server named no display"
        exit 1
    fi
    DISPLAY=":$display" HOME="$home" XDG_RUNTIME_DIR="$home" bash "$0" "$app" "$closer" --inside
    # The launch sequence built its engine in the throw-away home.
    if [ ! -d "$home/Library/Application Support/Velmora" ]; then
        echo "FAIL: the launch sequence made no data folder under the temporary home"
        exit 1
    fi
    echo "PASS"
    exit 0
fi

unset QT_QPA_PLATFORM
# Under the sanitizers: the desktop bus library's own buffers are not our leak.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan-suppressions.txt"
"$app" &
pid=$!
info=""
# Qt names a hidden 1×1 window of its own after the app too, and may name it
# before the main window; a close sent there would never end the app. The
# main window is the one with a window class.
mainWindow() {
    xwininfo -root -tree 2>/dev/null | awk '/ "Sorvanto": \("/ { print $1; exit }'
}
# Generous bounds: under the sanitizers on a busy machine the start and the
# exit take seconds.
for _ in $(seq 1 300); do
    window="$(mainWindow)"
    if [ -n "$window" ] && info="$(xwininfo -id "$window" 2>/dev/null)" && grep -q IsViewable <<<"$info"; then
        break
    fi
    info=""
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" && status=0 || status=$?
        echo "FAIL: the app ended (status $status) before its window appeared"
        exit 1
    fi
    sleep 0.2
done
if [ -z "$info" ]; then
    kill "$pid"
    echo "FAIL: no window titled Sorvanto appeared"
    exit 1
fi

width="$(awk '/Width:/ {print $2}' <<<"$info")"
height="$(awk '/Height:/ {print $2}' <<<"$info")"
# The launch sequence runs once the window is shown; let it finish.
sleep 1
"$closer" "$window"
# Once, under the sanitizers beside a full parallel test run, the exit took
# longer than 30 s; the bound is for a hang, not for speed.
for _ in $(seq 1 450); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo "FAIL: the app did not end after its window was closed"
    exit 1
fi
wait "$pid" && status=0 || status=$?
if [ "$width" != 1080 ] || [ "$height" != 700 ]; then
    echo "FAIL: the window opened at ${width}x${height}, not 1080x700"
    exit 1
fi
if [ "$status" != 0 ]; then
    echo "FAIL: the app ended with status $status after a clean close"
    exit 1
fi
