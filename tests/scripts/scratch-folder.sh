#!/usr/bin/env bash
# Usage: scratch-folder.sh
# The scripts empty and fill only scratch folders they made: a new or empty folder becomes one,
# any other is refused and left exactly as it was. scripts/run refuses before it builds or
# touches anything.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/setup.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zrv-scratch-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $row: $*" >&2
    failures=$((failures + 1))
}

# snapshot DIR: every entry below DIR with its type and content, to tell whether it changed.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%p %y %l\n' | sort &&
        find . -type f -exec md5sum {} + | sort)
}

# A simulator's folder with its real catalogue, which the demo must not replace.
simulator() {
    mkdir -p "$1/ZRV/Sights"
    printf 'RAF\r\n' >"$1/ZRV/countries.txt"
    printf 'real sight' >"$1/ZRV/Sights/GM2.spt"
    printf 'installed sight' >"$1/gunsight.spt"
}

# Each row: its name, how its folder is made (a function given the folder), and whether the
# folder is taken.
new() { :; }
nested() { :; }
empty() { mkdir "$1"; }
made_before() {
    mkdir -p "$1/ZRV"
    echo marked >"$1/$ZRV_SCRATCH_MARKER"
    echo "an old demo" >"$1/ZRV/countries.txt"
}
only_hidden() { mkdir -p "$1/.wine"; }
a_file() { echo "not a folder" >"$1"; }
link_to_simulator() {
    simulator "$scratch/real-simulator"
    ln -s "$scratch/real-simulator" "$1"
}
rows=(
    "a folder that does not exist|new|taken"
    "one below folders that do not exist|nested|taken"
    "an empty folder|empty|taken"
    "a folder the scripts made|made_before|taken"
    "a simulator's folder|simulator|refused"
    "a folder of hidden files only|only_hidden|refused"
    "a file|a_file|refused"
    "a link to a simulator's folder|link_to_simulator|refused"
)
for entry in "${rows[@]}"; do
    IFS='|' read -r row make expected <<<"$entry"
    dir=$scratch/$make/sim
    [ "$make" = nested ] && dir=$scratch/$make/a/b/sim
    mkdir -p "$(dirname "$dir")"
    "$make" "$dir"
    before=$( [ -d "$dir" ] && snapshot "$dir" || cat "$dir" 2>/dev/null || true)
    if zrv_own_scratch_folder "$dir" 2>"$scratch/$make.err"; then got=taken; else got=refused; fi
    [ "$got" = "$expected" ] || fail "$got, not $expected"
    case $expected in
    taken)
        [ -d "$dir" ] && [ -f "$dir/$ZRV_SCRATCH_MARKER" ] || fail "no marker in the folder taken"
        [ "$make" != made_before ] || [ "$(cat "$dir/ZRV/countries.txt")" = "an old demo" ] ||
            fail "taking the folder changed what it holds"
        ;;
    refused)
        after=$( [ -d "$dir" ] && snapshot "$dir" || cat "$dir" 2>/dev/null || true)
        [ "$before" = "$after" ] || fail "the refused folder was changed"
        grep -qF "$dir was not made by ZRV's scripts" "$scratch/$make.err" ||
            fail "the refusal does not say why: $(cat "$scratch/$make.err")"
        ;;
    esac
done

# scripts/run itself, pointed at a simulator's folder: refused before it builds, the folder
# as it was. Should it go on anyway, the program finds no display and ends at once.
row="scripts/run on a simulator's folder"
simulator "$scratch/simulator"
before=$(snapshot "$scratch/simulator")
if env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ZRV_DEMO_SIM="$scratch/simulator" \
    timeout 600 "$root/scripts/run" >"$scratch/run.out" 2>&1; then
    fail "it succeeded"
fi
[ "$(snapshot "$scratch/simulator")" = "$before" ] || fail "the simulator's folder was changed"
grep -qF "$scratch/simulator was not made by ZRV's scripts" "$scratch/run.out" ||
    fail "it does not say why: $(cat "$scratch/run.out")"
grep -qF "ZRV_DEMO_SIM" "$scratch/run.out" || fail "it does not say what to do instead"
! grep -q 'ninja\|Building' "$scratch/run.out" || fail "it built before refusing"

[ "$failures" = 0 ] || exit 1
echo "PASS"
