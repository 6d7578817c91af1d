#!/usr/bin/env bash
# Usage: configure-again.sh
# zrv_build configures again when its arguments differ from those of its last successful
# configure, or when the last configure failed, and from a fresh cache; otherwise it only
# builds. Played on a small project that records each configure.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/setup.sh"
ZRV_ROOT=$here/configure-fixture
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zrv-configure-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

# Each step: its name, whether the configure is broken, the arguments, then what is expected:
# whether zrv_build succeeds, the number of configures of the build folder so far and the
# value built (- when the build fails).
steps=(
    "first build||-DVALUE=a|ok|1|a"
    "the same arguments||-DVALUE=a|ok|1|a"
    "a changed argument||-DVALUE=b|ok|2|b"
    "an argument left out|||ok|3|unset"
    "none again|||ok|3|unset"
    "an argument added back||-DVALUE=b|ok|4|b"
    "a configure that fails|yes|-DVALUE=c|fails|5|-"
    "the same arguments after it failed||-DVALUE=c|ok|6|c"
    "the same arguments once it succeeded|yes|-DVALUE=c|ok|6|c"
    "a first configure that fails in a new folder|yes|-DVALUE=d|fails|1|-"
    "the same arguments after it failed||-DVALUE=d|ok|2|d"
)
build=$scratch/one/build
for entry in "${steps[@]}"; do
    IFS='|' read -r step broken args expected configures value <<<"$entry"
    [[ $step == *"in a new folder" ]] && build=$scratch/two/build
    mkdir -p "$(dirname "$build")"
    read -r -a arguments <<<"$args"
    if (if [ -n "$broken" ]; then export ZRV_FIXTURE_BROKEN=1; fi
        zrv_build "$build" "${arguments[@]}") >"$scratch/log" 2>&1; then
        got=ok
    else
        got=fails
    fi
    counted=$(wc -l <"$(dirname "$build")/configures.log")
    built=$( [ "$got" = ok ] && cat "$build/built.txt" || echo -)
    if [ "$got|$counted|$built" != "$expected|$configures|$value" ]; then
        echo "FAIL: $step: zrv_build $got after $counted configures, built $built;" \
            "expected $expected after $configures, built $value" >&2
        cat "$scratch/log" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" = 0 ] || exit 1
echo "PASS"
