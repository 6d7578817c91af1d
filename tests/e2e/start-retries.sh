#!/usr/bin/env bash
# Usage: start-retries.sh PATH-TO-ZRV
# The harness starts a program again only under Wine, and reports every start it tries again
# on the test's output and in the run's retry log. Played with a stand-in program that shows
# no window for its first starts and then runs ZRV; the Wine launcher's own settings
# (wine.sh) with the stand-in started directly, so that no Wine is needed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# play NAME: one start of the stand-in through the harness (STAND_IN, SHOWS_FROM: the start
# from which on it runs ZRV).
if [ "${1:-}" = play ]; then
    ZRV=$STAND_IN
    source "$here/harness.sh" "$2"
    E2E_LAUNCH=()
    start_display
    start_program
    exit 0
fi

real_zrv=$(realpath "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zrv-retry-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
n=0

# Each row: its name, the stand-in's file name (.exe: the Windows program under Wine), the
# start from which it shows a window, then what is expected: whether the test passes, the
# starts made, and the lines in the retry log.
rows=(
    "Linux, a window at once|zrv|1|passes|1|0"
    "Linux, no window at the first start|zrv|2|fails|1|0"
    "Wine, a window at once|zrv.exe|1|passes|1|0"
    "Wine, no window at the first start|zrv.exe|2|passes|2|1"
    "Wine, no window at two starts|zrv.exe|3|fails|2|1"
)
for entry in "${rows[@]}"; do
    IFS='|' read -r row name shows_from expected starts lines <<<"$entry"
    dir=$scratch/$((++n))
    mkdir -p "$dir"
    cat >"$dir/$name" <<STAND_IN
#!/usr/bin/env bash
count=\$((\$(cat "$dir/starts" 2>/dev/null || echo 0) + 1))
echo "\$count" >"$dir/starts"
[ "\$count" -ge $shows_from ] && exec "$real_zrv"
exec sleep 120
STAND_IN
    chmod +x "$dir/$name"
    if STAND_IN=$dir/$name ZRV_E2E_RETRY_LOG=$dir/retries.log E2E_TIMEOUT=3 \
        E2E_WINE_TIMEOUT=3 E2E_FAILURE_SHOT=$dir/failure.png QT_QPA_PLATFORM=xcb \
        bash "$0" play "retry-row-$n" >"$dir/out" 2>&1; then
        got=passes
    else
        got=fails
    fi
    made=$(cat "$dir/starts" 2>/dev/null || echo 0)
    logged=$(grep -c . "$dir/retries.log" 2>/dev/null || true)
    logged=${logged:-0}
    problem=
    [ "$got|$made|$logged" = "$expected|$starts|$lines" ] ||
        problem="the test $got after $made starts with $logged retry lines,"
    [ -z "$problem" ] || problem+=" not $expected after $starts with $lines"
    # Each retry line names the scenario and the program, and is on the test's output too.
    if [ -z "$problem" ] && [ "$lines" != 0 ]; then
        line=$(head -n 1 "$dir/retries.log")
        [[ $line == "start tried again: retry-row-$n ($dir/$name): "* ]] ||
            problem="the retry line says: $line"
        grep -qxF "$line" "$dir/out" || problem="the retry line is not on the test's output"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL: $row: $problem" >&2
        cat "$dir/out" >&2
        failures=$((failures + 1))
    fi
done
# The end of a test run lists them all, with their count.
source "$here/../../scripts/lib/setup.sh"
shown=$(zrv_show_retries "$scratch"/*/retries.log "$scratch/none.log")
expected_lines=$(cat "$scratch"/*/retries.log)
heading="=== Program starts tried again by the end-to-end tests: 2"
if [ "$shown" != "$heading"$'\n'"$expected_lines" ]; then
    echo "FAIL: the end of the run shows:"$'\n'"$shown" >&2
    failures=$((failures + 1))
fi

[ "$failures" = 0 ] || exit 1
echo "PASS"
