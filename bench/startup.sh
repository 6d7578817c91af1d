#!/usr/bin/env bash
# Start-up against its floor: launches the real program (on the demo catalogue) and the bare
# window in turn, A B A B ..., on an Xvfb display of its own; times each from launch until the
# X server reports its window mapped (xev on the root window, no polling), and reads its
# resident memory once the window is up.
# Usage: startup.sh ZRV BARE_WINDOW DEMO_FOLDER [ROUNDS]
# Windows programs (.exe) run under Wine, in a Wine prefix of their own whose server stays up
# between the launches; Wine's start-up is part of both figures.
set -euo pipefail
zrv=$(realpath "$1")
bare=$(realpath "$2")
demo=$(realpath "$3")
rounds=${4:-15}

work=$(mktemp -d "${TMPDIR:-/tmp}/zrv-startup.XXXXXX")
xvfb=
app=
xev=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xev" ] && kill "$xev" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

launcher=()
if [[ $zrv == *.exe ]]; then
    export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
    launcher=(wine)
    trap 'wineserver -k 2>/dev/null || true; cleanup' EXIT
fi

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n 1 "$work/display")
mkfifo "$work/events"
stdbuf -oL xev -root -event substructure >"$work/events" 2>/dev/null &
xev=$!
exec 4<"$work/events"
mkdir -p "$work/sim/tool"
cp -r "$demo/." "$work/sim/tool/"
cd "$work/sim/tool"

# launch PROGRAM: prints "milliseconds-to-mapped resident-kilobytes".
launch() {
    local start end line mapped=
    # Events left from the last program (Wine maps more than one window) are not this one's.
    while IFS= read -r -t 0.2 -u 4 line; do :; done
    start=$EPOCHREALTIME
    "${launcher[@]}" "$1" >/dev/null 2>&1 &
    app=$!
    while IFS= read -r -t 10 -u 4 line; do
        if [[ $line == MapNotify* ]]; then
            mapped=yes
            break
        fi
    done
    end=$EPOCHREALTIME
    [ -n "$mapped" ] || { echo "no window from $1" >&2; exit 1; }
    sleep 0.3
    local rss
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app/status")
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=
    awk -v s="$start" -v e="$end" -v r="$rss" 'BEGIN { printf "%.1f %d\n", (e - s) * 1000, r }'
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

if [ ${#launcher[@]} -gt 0 ]; then
    env -u DISPLAY wineboot --init >/dev/null 2>&1 && wineserver --wait && wineserver --persistent
fi
launch "$bare" >/dev/null # a first start warms the caches for both
: >"$work/real" && : >"$work/bare"
for _ in $(seq "$rounds"); do
    launch "$zrv" >>"$work/real"
    launch "$bare" >>"$work/bare"
done

real_ms=$(cut -d' ' -f1 "$work/real" | median)
bare_ms=$(cut -d' ' -f1 "$work/bare" | median)
real_kb=$(cut -d' ' -f2 "$work/real" | median)
bare_kb=$(cut -d' ' -f2 "$work/bare" | median)
echo "Start-up over $rounds rounds, medians (launch to window mapped; resident memory then):"
printf '  %-12s %8s ms %10s kB\n' ZRV "$real_ms" "$real_kb" "bare window" "$bare_ms" "$bare_kb"
awk -v a="$real_ms" -v b="$bare_ms" -v c="$real_kb" -v d="$bare_kb" \
    'BEGIN { printf "  ratio         %8.3f    %10.3f\n", a / b, c / d }'
