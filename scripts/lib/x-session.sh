# Shared by scripts/demo and scripts/screenshots (sourced, not run): a private Xvfb with
# openbox, and small helpers for driving windows. Everything started is stopped again by
# process id when the script exits. The caller sets `work` (a folder for logs) first.

pids=()
stop_started() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap stop_started EXIT

fail() {
    echo "$(basename "$0"): $*" >&2
    echo "$(basename "$0"): logs are in $work" >&2
    exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for ((t = 0; t < tenths; t++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# "x y" of a window's top-left corner on the screen.
origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'
}

# Xvfb on a free display number (Xvfb picks it) and openbox on it; exports DISPLAY.
start_x_session() {
    local tool
    for tool in Xvfb openbox xdotool xprop xwininfo; do
        command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/setup"
    done
    Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/display" 2>"$work/xvfb.log" &
    pids+=("$!")
    wait_for 200 test -s "$work/display" || fail "Xvfb did not start"
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    # openbox names its check window on the root once it manages the screen.
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=("$!")
    wait_for 100 wm_ready || fail "openbox did not start"
}
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# Starts the sample target ($@: its options) and waits until openbox framed it; sets `target`
# to its window. openbox names its check window a moment before it manages new windows, and a
# window mapped in between stays unframed: such a target is started again.
start_sample_target() {
    local attempt target_pid
    for attempt in 1 2 3 4 5; do
        build/sample-target "$@" >>"$work/target.log" 2>&1 &
        target_pid=$!
        pids+=("$target_pid")
        wait_for 30 target_framed && return 0
        kill "$target_pid" 2>/dev/null || true
        wait "$target_pid" 2>/dev/null || true
        unset 'pids[-1]'
    done
    fail "the sample target did not show"
}
target_framed() {
    target=$(xdotool search --name '^Layer 1 of [0-9]+$' | head -n1)
    [ -n "$target" ] && xprop -id "$target" _NET_FRAME_EXTENTS | grep -q '='
}

# Starts a copy of Layercopier ($1: its folder, with config.txt) and waits for its main window,
# the one of class "layercopier" that is on screen; sets `app_pid` and `main`.
start_layercopier() {
    "$1/layercopier" >"$work/layercopier.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    wait_for 100 main_shown || fail "Layercopier did not show its window"
}
main_shown() {
    local id
    for id in $(xdotool search --class '^layercopier$'); do
        if xwininfo -id "$id" | grep -q IsViewable; then
            main=$id
            return 0
        fi
    done
    return 1
}
