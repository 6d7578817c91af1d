# The closing lines of a test run: what passed only at a second try, and what skipped.
# Sourced, not run.

# zrv_show_retries LOG...: the starts of the program the end-to-end tests tried again, as the
# harness logged them (ZRV_E2E_RETRY_LOG), counted and listed. Logs that do not exist hold none.
zrv_show_retries() {
    local log retries=()
    for log in "$@"; do
        [ -f "$log" ] && mapfile -t -O "${#retries[@]}" retries <"$log"
    done
    echo "=== Program starts tried again by the end-to-end tests: ${#retries[@]}"
    [ ${#retries[@]} -eq 0 ] || printf '%s\n' "${retries[@]}"
}

# zrv_show_skipped LOG...: one line naming every test that skipped some of its cases, with how
# many and the first reason, from the logs CTest keeps of its last run in a build folder
# (Testing/Temporary/LastTest.log): Qt Test's "SKIP   :" lines, a script's "SKIP:" lines, and
# the tests CTest itself skipped. Logs that do not exist hold none.
zrv_show_skipped() {
    local log logs=()
    for log in "$@"; do
        [ -f "$log" ] && logs+=("$log")
    done
    local skipped=
    [ ${#logs[@]} -eq 0 ] || skipped=$(awk '
        FNR == 1 {
            build = FILENAME
            sub(/\/Testing\/Temporary\/LastTest\.log$/, "", build)
            sub(/.*\//, "", build)
        }
        match($0, /^[0-9]+\/[0-9]+ Test: /) { test = substr($0, RLENGTH + 1) }
        /^SKIP   : |^SKIP: |^Test Skipped/ {
            key = test " (" build
            if (!(key in count)) {
                order[++n] = key
                reason[key] = $0
                sub(/^SKIP   : [^(]*\([^)]*\) ?|^SKIP: ?/, "", reason[key])
            }
            count[key]++
        }
        END {
            for (i = 1; i <= n; i++)
                printf("%s%s, %d case%s: %s)", (i > 1 ? "; " : ""), order[i], count[order[i]],
                       (count[order[i]] == 1 ? "" : "s"), reason[order[i]])
        }' "${logs[@]}")
    echo "=== Tests skipped: ${skipped:-none}"
}
