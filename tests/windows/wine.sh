# The end-to-end harness's part for the Windows program: it runs under Wine, in a Wine prefix
# of the test's own, copied from the one the test fixture made (ZRV_WINE_PREFIX) because
# making a prefix takes many seconds. Sourced by harness.sh.

export WINEPREFIX=$E2E_ROOT/wine
# Wine's own errors only, which the harness shows when a test fails.
export WINEDEBUG=-all,err+all
# No desktop menu entries, no offer to fetch Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
# Wine takes the code page from the locale; the tests choose theirs (LOCPATH, E2E_LOCALE).
export LC_ALL=${E2E_LOCALE:-C.UTF-8}
E2E_LAUNCH=(wine)
# Wine's own start-up, the first in a prefix above all, adds seconds to every wait.
E2E_TIMEOUT=${E2E_WINE_TIMEOUT:-40}
# Under Wine, one start in some hundreds has been seen to show nothing at all, while the next
# start in the same place runs as it should: a second start is allowed, and reported.
E2E_START_ATTEMPTS=2

# Linked, not copied: Wine leaves the files of a made prefix as they are, all but the
# registry, which therefore is copied.
if [ -n "${ZRV_WINE_PREFIX:-}" ]; then
    cp -al "$ZRV_WINE_PREFIX" "$WINEPREFIX" &&
        for hive in "$WINEPREFIX"/*.reg; do cp --remove-destination "$ZRV_WINE_PREFIX/${hive##*/}" "$hive"; done ||
        fail "cannot copy the Wine prefix $ZRV_WINE_PREFIX"
fi

# What runs in this prefix, for a failed test's report.
e2e_describe_launcher() {
    local environ pid
    echo "--- the processes of $WINEPREFIX:"
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        if grep -qszxF "WINEPREFIX=$WINEPREFIX" "$environ"; then
            echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
        fi
    done
}

# Ends every process of this prefix: the program, any helper, and Wine's own services.
e2e_stop_launcher() { wineserver -k 2>/dev/null || true; }

# windows_path PATH: the path as Windows programs under Wine see it (drive Z: is /).
windows_path() {
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}
