#!/usr/bin/env bash
# Usage: install-after-run.sh APP_ID
# `cmake --install` of a build folder in which scripts/run's build alone was made (the program,
# not the tests) installs every file the install rules name, where install-layout.cmake looks
# for them. Played in a build folder of its own, from nothing.
set -euo pipefail
app_id=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/setup.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zrv-install-after-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Two compilers at once: the test runs beside others.
if ! ZRV_JOBS=${ZRV_JOBS:-2} zrv_build_program "$scratch/build" >"$scratch/log" 2>&1; then
    cat "$scratch/log" >&2
    echo "FAIL: scripts/run's build failed" >&2
    exit 1
fi
cmake -DBUILD="$scratch/build" -DPREFIX="$scratch/prefix" -DAPP_ID="$app_id" \
    -P "$root/tests/install-layout.cmake"
echo "PASS: cmake --install after scripts/run's build installed every file"
