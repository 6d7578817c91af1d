# End-to-end harness: runs the real program on an Xvfb display of its own, in a scratch
# simulator folder, and drives it with the keyboard through xdotool. Sourced by e2e.sh.
# Every wait is bounded; only the processes started here are ended.

set -euo pipefail

E2E_TIMEOUT=${E2E_TIMEOUT:-15} # seconds for any one wait
E2E_XVFB_PID=
E2E_APP_PID=
E2E_BUS_PID=
E2E_KEEP_ROOT=
E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The scenario played (the first argument of the script that sources this harness).
E2E_SCENARIO=${1:-}
# A program that shows no window fails at once, unless its launcher knows better (wine.sh).
E2E_START_ATTEMPTS=1
E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/zrv-e2e.XXXXXX")
E2E_SIM=$E2E_ROOT/sim
E2E_DATA=$E2E_SIM/tool
mkdir -p "$E2E_DATA/Sights"

e2e_cleanup() {
    [ -n "$E2E_APP_PID" ] && kill "$E2E_APP_PID" 2>/dev/null || true
    if declare -F e2e_stop_launcher >/dev/null; then e2e_stop_launcher; fi
    [ -n "$E2E_BUS_PID" ] && kill "$E2E_BUS_PID" 2>/dev/null || true
    [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    if [ -n "$E2E_KEEP_ROOT" ]; then
        echo "the failed scenario's folder is kept: $E2E_ROOT" >&2
    else
        rm -rf "$E2E_ROOT"
    fi
}
trap e2e_cleanup EXIT

# describe_failure: what the program printed, what runs, and which windows there are.
describe_failure() {
    if [ -s "$E2E_ROOT/zrv.log" ]; then
        echo "--- the program's output:"
        tail -n 80 "$E2E_ROOT/zrv.log"
    fi
    if declare -F e2e_describe_launcher >/dev/null; then e2e_describe_launcher; fi
    if [ -n "${DISPLAY:-}" ]; then
        echo "--- the windows on $DISPLAY:"
        xwininfo -root -tree 2>&1 | grep -E '^ +0x' | head -n 40 || true
    fi
} >&2

fail() {
    echo "FAIL: $*" >&2
    describe_failure
    # In the scenario's own folder, which is then kept, so that no other run's shot takes its
    # place; or where E2E_FAILURE_SHOT says.
    local shot=${E2E_FAILURE_SHOT:-$E2E_ROOT/failure.png}
    [ -n "${E2E_FAILURE_SHOT:-}" ] || E2E_KEEP_ROOT=1
    [ -n "${DISPLAY:-}" ] && import -window root "$shot" 2>/dev/null &&
        echo "screenshot: $shot" >&2
    exit 1
}

# wait_for SECONDS COMMAND...: retries the command until it succeeds or the time is up.
wait_for() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# A session bus of the scenario's own, which starts the accessibility bus on demand; started
# before the program, so that it finds the bus and shows itself there (the program is told to
# show itself there even without a screen reader: QT_LINUX_ACCESSIBILITY_ALWAYS_ON).
start_accessibility_bus() {
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$E2E_ROOT/session-bus" \
        >"$E2E_ROOT/dbus.log" 2>&1 &
    E2E_BUS_PID=$!
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_ROOT/session-bus
    wait_for "$E2E_TIMEOUT" test -S "$E2E_ROOT/session-bus" || fail "no session bus"
    /usr/bin/python3 "$E2E_HERE/atspi.py" || fail "no accessibility bus: $(cat "$E2E_ROOT/dbus.log")"
}

# accessible_tree: what the program's windows show to assistive technology (atspi.py).
accessible_tree() { /usr/bin/python3 "$E2E_HERE/atspi.py" ZRV; }

# shows PATTERN: a line of the program's accessible tree matches the extended regex.
shows() { accessible_tree 2>/dev/null | grep -E "$1" >/dev/null; }

start_display() {
    local fd_file=$E2E_ROOT/display
    # Xvfb picks a free display itself and writes its number to the descriptor. -noreset: an X
    # server resets whenever its last client leaves, and until the program connects, each of
    # the harness's short probes is the last; a start racing such a reset may find no display.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fd_file" >"$E2E_ROOT/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    wait_for "$E2E_TIMEOUT" test -s "$fd_file" || fail "Xvfb did not start: $(cat "$E2E_ROOT/xvfb.log")"
    export DISPLAY=:$(head -n 1 "$fd_file")
    wait_for "$E2E_TIMEOUT" xdpyinfo || fail "display $DISPLAY does not answer"
}

# file PATH BYTES...: writes a catalogue file below the data folder (printf escapes).
catalogue_file() {
    mkdir -p "$(dirname "$E2E_DATA/$1")"
    printf "$2" >"$E2E_DATA/$1"
}

# picture PATH COLOUR: a flat-coloured Windows bitmap.
picture() {
    mkdir -p "$(dirname "$E2E_DATA/$1")"
    convert -size 32x32 "xc:$2" "BMP3:$E2E_DATA/$1"
}

# start_program: starts the program and waits until it shows a window. A program that shows
# none in time fails the test, unless its launcher allows more starts (E2E_START_ATTEMPTS, see
# wine.sh): each further start is reported by retried. Each scenario checks the windows it
# expects itself.
start_program() {
    local attempt
    for ((attempt = 1; ; attempt++)); do
        (cd "$E2E_DATA" && exec "${E2E_LAUNCH[@]}" "$ZRV" >"$E2E_ROOT/zrv.log" 2>&1) &
        E2E_APP_PID=$!
        wait_for "$E2E_TIMEOUT" shows_a_window && return
        running || fail "the program ended without showing a window"
        [ "$attempt" -lt "$E2E_START_ATTEMPTS" ] ||
            fail "the program showed no window within ${E2E_TIMEOUT}s, started $attempt times"
        describe_failure
        kill -KILL "$E2E_APP_PID" 2>/dev/null || true
        wait "$E2E_APP_PID" 2>/dev/null || true
        retried "the program showed no window within ${E2E_TIMEOUT}s; started again"
    done
}

# retried TEXT: reports a start tried again, on the test's output and, for the end of the test
# run, as a line of ZRV_E2E_RETRY_LOG, a file the whole run shares: a passing test shows
# nothing of what it went through otherwise.
retried() {
    local line="start tried again: $E2E_SCENARIO ($ZRV): $*"
    echo "$line" >&2
    if [ -n "${ZRV_E2E_RETRY_LOG:-}" ]; then
        echo "$line" >>"$ZRV_E2E_RETRY_LOG"
    fi
}

running() { kill -0 "$E2E_APP_PID" 2>/dev/null; }

# window_titled [TITLE]: a visible top-level window of the program whose title is TITLE; without
# TITLE, any one that has a title. Qt's 1 x 1 client leader window bears the application's name
# too, and is left out.
window_titled() {
    local id WIDTH=0 HEIGHT=0 found=
    local pattern="${1+^$1\$}"
    for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" --name "${pattern:-.}" 2>/dev/null); do
        # xdotool's pattern also matches titles with spaces around the name.
        [ $# = 0 ] || [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] || continue
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
        [ "$WIDTH" -gt 1 ] && [ "$HEIGHT" -gt 1 ] && found=$id
    done
    echo "$found"
}

shows_a_window() { [ -n "$(window_titled)" ]; }

no_window_titled() { [ -z "$(window_titled "$1")" ]; }

# wait_window TITLE: waits for the window, gives it the keyboard focus, prints its id.
wait_window() {
    local id=
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while [ -z "$id" ]; do
        running || fail "the program ended while waiting for the window \"$1\""
        [ $SECONDS -lt $deadline ] || fail "no window \"$1\" within ${E2E_TIMEOUT}s"
        sleep 0.1
        id=$(window_titled "$1")
    done
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    sleep 0.2
    echo "$id"
}

main_window() { wait_window "  ZRV "; }
message_box() { wait_window "ZRV"; }

# keys KEY...: one key at a time, with time for the program to act on each.
keys() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.3
    done
}

# wait_exit: waits for the program to end and keeps its exit status in E2E_EXIT_STATUS. Not to
# be called in a subshell: only this shell can wait for the program, and Wine programs take
# longer to end than a key press's pause.
wait_exit() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while running; do
        [ $SECONDS -lt $deadline ] || fail "the program did not end"
        sleep 0.1
    done
    E2E_EXIT_STATUS=0
    wait "$E2E_APP_PID" || E2E_EXIT_STATUS=$?
    E2E_APP_PID=
}

# expect_exit STATUS: waits for the program to end and fails unless it ended with STATUS.
expect_exit() {
    wait_exit
    [ "$E2E_EXIT_STATUS" = "$1" ] || fail "exit status $E2E_EXIT_STATUS, not $1"
}

# sim_entries: what the simulator folder holds besides the catalogue folder.
sim_entries() { (cd "$E2E_SIM" && ls -A | grep -v '^tool$' || true); }

# pixel WINDOW X Y: the colour at a point of a window, as "r,g,b".
pixel() {
    local shot=$E2E_ROOT/shot.png
    import -window "$1" "$shot"
    convert "$shot" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# What the program is started through: nothing for the Linux program; Wine for the Windows one.
E2E_LAUNCH=()
case ${ZRV:-} in
*.exe) source "$(dirname "${BASH_SOURCE[0]}")/../windows/wine.sh" ;;
esac
