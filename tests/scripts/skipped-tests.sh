#!/usr/bin/env bash
# Usage: skipped-tests.sh
# scripts/test's last line names every test that skipped cases, in the logs of a real CTest run:
# a Qt Test program with skipped rows and a script that skips, in two build folders; a run
# without skips says "none".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/setup.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zrv-skipped-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A project of three tests: one skips two rows as Qt Test prints them, one skips as a script,
# one passes.
mkdir -p "$scratch/src"
cat >"$scratch/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
add_test(NAME tst_rows COMMAND sh -c "echo 'PASS   : T::a()'; echo 'SKIP   : T::b(row one) no tmpfs here'; echo 'SKIP   : T::b(row two) no tmpfs here'")
add_test(NAME script_skips COMMAND sh -c "echo 'SKIP: no loop device'")
add_test(NAME passes COMMAND true)
CMAKE
for build in build build-sanitize; do
    cmake -S "$scratch/src" -B "$scratch/$build" >/dev/null
    (cd "$scratch/$build" && ctest --parallel 2 >/dev/null)
done

line=$(zrv_show_skipped "$scratch"/build{,-sanitize,-windows}/Testing/Temporary/LastTest.log)
for wanted in "tst_rows (build, 2 cases: no tmpfs here)" "script_skips (build, 1 case: no loop device)" \
    "tst_rows (build-sanitize, 2 cases: no tmpfs here)"; do
    [[ $line == *"$wanted"* ]] || { echo "FAIL: \"$wanted\" missing from: $line" >&2; exit 1; }
done
[[ $line != *passes* ]] || { echo "FAIL: a passing test is named: $line" >&2; exit 1; }
[ "$(wc -l <<<"$line")" = 1 ] || { echo "FAIL: more than one line: $line" >&2; exit 1; }

(cd "$scratch/build" && ctest -R passes >/dev/null)
line=$(zrv_show_skipped "$scratch/build/Testing/Temporary/LastTest.log")
[ "$line" = "=== Tests skipped: none" ] || { echo "FAIL: a run without skips says: $line" >&2; exit 1; }
echo "PASS: $line"
