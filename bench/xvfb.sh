# xvfb.sh: sourced by the benchmark scripts that run the app under a real X server.
#
# start_xvfb WORK [PREFIX...] starts a throw-away Xvfb, through PREFIX when
# given (taskset, say), and sets `xvfb_pid` to its process and `display` to
# its number, or leaves `display` empty when the server named none within ten
# seconds. The caller stops the server; WORK holds the file Xvfb names its
# display in.
start_xvfb() {
    local work="$1"
    shift
    "$@" Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    display=""
    for _ in $(seq 1 100); do
        display="$(head -n 1 "$work/display" 2>/dev/null || true)"
        [ -n "$display" ] && return 0
        sleep 0.1
    done
}
