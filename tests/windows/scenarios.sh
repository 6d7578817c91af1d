#!/usr/bin/env bash
# Usage: scenarios.sh SCENARIO PATH-TO-ZRV.EXE [PATH-TO-HELPER.EXE [PATH-TO-ZRV-CHECK.EXE]]
# What only the Windows program meets, played under Wine with the end-to-end scenarios' own
# catalogue and keyboard road. The helper is the scenario's own Windows program.
HELPER=${3:-}
CHECKER=${4:-}
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e.sh" "$1" "$2"

OLD_GUNSIGHT='old gunsight\r\n\000\377'

# load_fails_and_keeps_old_gunsight PROBLEM [FILE]: a failed installation, the fatal report
# naming FILE (gunsight.spt unless given) and the problem, the old gunsight.spt byte for byte,
# and no other file.
load_fails_and_keeps_old_gunsight() {
    printf "$OLD_GUNSIGHT" >"$E2E_ROOT/old.spt"
    start_program
    main_window >/dev/null
    first_entries_then_load
    message_box >/dev/null
    local report
    report=$(report_text)
    [[ $report == *"ZRV has to close."*"${2:-gunsight.spt}"*"$1"* ]] ||
        fail "the report says: $report"
    keys Return
    expect_exit 1 # the fatal report's
    cmp -s "$E2E_ROOT/old.spt" "$E2E_SIM/gunsight.spt" || fail "the old gunsight.spt was changed"
    [ "$(sim_entries)" = gunsight.spt ] || fail "the simulator folder holds: $(sim_entries)"
}

# The simulator running: it holds gunsight.spt open, letting others read it but neither
# write, delete nor rename it.
scenario_gunsight_held_open() {
    [ -n "$HELPER" ] || fail "no hold-open helper given"
    write_catalogue
    printf "$OLD_GUNSIGHT" >"$E2E_SIM/gunsight.spt"
    (exec wine "$HELPER" "$(windows_path "$E2E_SIM/gunsight.spt")" \
        "$(windows_path "$E2E_ROOT/held")" 300 >"$E2E_ROOT/hold-open.log" 2>&1) &
    wait_for "$E2E_TIMEOUT" test -f "$E2E_ROOT/held" || fail "the helper does not hold the file"
    load_fails_and_keeps_old_gunsight "could not be replaced"
}

scenario_gunsight_read_only() {
    write_catalogue
    printf "$OLD_GUNSIGHT" >"$E2E_SIM/gunsight.spt"
    # Wine shows a file without write permission as read-only, even to root.
    chmod a-w "$E2E_SIM/gunsight.spt"
    load_fails_and_keeps_old_gunsight "write-protected"
}

# A sight named as a device: Windows opens "AUX.spt" in any folder as the serial port, not as
# the file of that name beside it; it is looked at through a handle that reads nothing, asked
# what it is, and the device refused before it is opened for reading.
scenario_device_named_sight() {
    write_catalogue
    catalogue_file RAF.txt 'Spitfire,1940,AUX\r\n'
    catalogue_file Sights/AUX.spt 'a file of that name'
    printf "$OLD_GUNSIGHT" >"$E2E_SIM/gunsight.spt"
    load_fails_and_keeps_old_gunsight "a device, not a regular file" AUX.spt
}

# move_simulator DIR: the simulator's folder (and the catalogue in it) is DIR from now on.
move_simulator() {
    E2E_SIM=$1
    E2E_DATA=$E2E_SIM/tool
    mkdir -p "$E2E_DATA/Sights"
}

# A player's own folder with letters outside ASCII in its name.
scenario_non_ascii_folder() {
    move_simulator "$E2E_ROOT/Users/Jürgen/Spiele/European Air War"
    scenario_install
}

# A catalogue made on Windows, in code page 1252, read on a PC whose code page is 1251: the
# country still is "Armée de l'Air" (the é is byte E9), so its country file is found and its
# sight loads.
scenario_windows_1252_catalogue() {
    write_catalogue
    catalogue_file countries.txt 'Arm\351e de l'"'"'Air\r\nRAF\r\n'
    catalogue_file "Armée de l'Air.txt" 'Morane-Saulnier MS.406,1940,Broken\r\n'
    start_program
    main_window >/dev/null
    first_entries_then_load
    installed Broken || fail "gunsight.spt is not Broken.spt: the country file was not read"
    keys space
    expect_exit 0
}

# The window's fonts: every letter shows (the helper draws them all and checks).
scenario_every_letter_drawn() {
    [ -n "$HELPER" ] || fail "no letter-drawing helper given"
    (cd "$E2E_ROOT" && wine "$HELPER") || fail "letters are missing"
}

# Two file names are one for the lookup exactly when they are one for Windows: the helper
# compares the lookup's upper case of every UTF-16 unit with Windows' table.
scenario_file_name_case() {
    [ -n "$HELPER" ] || fail "no letter-case helper given"
    (cd "$E2E_ROOT" && env -u DISPLAY wine "$HELPER") ||
        fail "the lookup compares letter case otherwise than Windows"
}

# The catalogue checker finds a file as ZRV does on every system: a sight file named in another
# case is a note, as on Linux, and not taken for a file nothing uses; in a Sights folder named
# in another case, a file nothing uses is noted there, under the folder's own name.
scenario_checker_letter_case() {
    [ -n "$HELPER" ] || fail "no checker given"
    write_catalogue
    mv "$E2E_DATA/Sights/GM2.spt" "$E2E_DATA/Sights/gm2.spt"
    local status=0
    (cd "$E2E_DATA" && wine "$HELPER") >"$E2E_ROOT/check.log" 2>&1 || status=$?
    local found
    found=$(tr -d '\r' <"$E2E_ROOT/check.log")
    [ "$status" = 0 ] || fail "zrv-check ended with $status: $found"
    [[ $found == *'RAF.txt:1:15: note: "Sights/GM2.spt" is found as "Sights/gm2.spt" only by ignoring letter case, as Windows does'* ]] ||
        fail "zrv-check says: $found"
    [[ $found != *'Sights/gm2.spt: note'* ]] || fail "zrv-check calls gm2.spt unused: $found"
    # The notes on unused files look in the Sights folder under the name it has.
    mv "$E2E_DATA/Sights" "$E2E_DATA/SIGHTS"
    printf 'SPT' >"$E2E_DATA/SIGHTS/Old.spt"
    status=0
    (cd "$E2E_DATA" && wine "$HELPER") >"$E2E_ROOT/check.log" 2>&1 || status=$?
    found=$(tr -d '\r' <"$E2E_ROOT/check.log")
    [ "$status" = 0 ] || fail "zrv-check ended with $status: $found"
    [[ $found == *'"Sights/GM2.spt" is found as "SIGHTS/gm2.spt" only by ignoring letter case'*'SIGHTS/Old.spt: note: no record names the sight "Old"'* ]] ||
        fail "zrv-check says: $found"
}

# The Linux test's table of zip archives (tests/tst_zip_check.cpp, which holds it to its own
# rows): each archive of fuzz/seeds-zip, checked by zrv-check.exe, prints what its file in
# zip-table/ says, line for line, and ends with its status.
scenario_checker_zip_table() {
    [ -n "$HELPER" ] || fail "no checker given"
    local here table seeds expected row status found count=0
    here=$(dirname "${BASH_SOURCE[0]}")
    table=$here/zip-table
    seeds=$here/../../fuzz/seeds-zip
    for expected in "$table"/*.txt; do
        row=$(basename "$expected" .txt)
        cp "$seeds/$row.zip" "$E2E_ROOT/p.zip" || fail "no archive for the row $row"
        status=0
        (cd "$E2E_ROOT" && wine "$HELPER" p.zip) >"$E2E_ROOT/zip.out" 2>"$E2E_ROOT/zip.err" ||
            status=$?
        found=$(tr -d '\r' <"$E2E_ROOT/zip.out" && echo "status $status")
        [ "$found" = "$(cat "$expected")" ] || fail "$row: zrv-check.exe says: $found"
        count=$((count + 1))
    done
    [ "$count" = 17 ] || fail "the table has $count rows, not 17"
}

# Pictures of every kind a catalogue may hold: the helper holds the checker and the window's
# reader against the table the Linux tests use.
scenario_pictures_as_the_window_reads_them() {
    [ -n "$HELPER" ] || fail "no picture helper given"
    (cd "$E2E_ROOT" && env -u DISPLAY wine "$HELPER") ||
        fail "a picture is judged otherwise than on Linux"
}

# The checker on a JPEG preview and a GIF placeholder, both named .bmp: shown here as on Linux,
# so neither is a finding; the preview that is no picture is.
scenario_checker_picture_formats() {
    [ -n "$HELPER" ] || fail "no checker given"
    write_catalogue
    convert -size 32x32 'xc:#ff0000' "JPEG:$E2E_DATA/Sights/GM2.bmp"
    convert -size 32x32 'xc:#808080' "GIF:$E2E_DATA/Nopic.bmp"
    local status=0
    (cd "$E2E_DATA" && env -u DISPLAY wine "$HELPER") >"$E2E_ROOT/check.log" 2>&1 || status=$?
    local found
    found=$(tr -d '\r' <"$E2E_ROOT/check.log")
    [ "$status" = 0 ] || fail "zrv-check ended with $status: $found"
    [[ $found == *': 0 errors, 1 warning, 0 notes' ]] || fail "zrv-check says: $found"
    [[ $found == *'"Sights/Broken.bmp"'* ]] || fail "zrv-check passes the preview that is no picture: $found"
}

# The checker's findings name "Armée de l'Air" as written: in a console of another code page
# (the test runs in a Russian locale, where Wine's console takes 866), through the console's
# own API, which Wine's console turns into the terminal's UTF-8; in a pipe or a file, as UTF-8
# bytes.
# Raw UTF-8 bytes written to that console come out as other letters. The checker runs without
# the display, as console programs do.
scenario_checker_console() {
    [ -n "$HELPER" ] || fail "no checker given"
    write_catalogue
    catalogue_file countries.txt 'RAF\r\nArm\303\251e de l'"'"'Air\r\n'
    local name="Armée de l'Air.txt" found status=0
    # script gives Wine a terminal, so the program's output handles are a console; a wide one,
    # so that no line is broken.
    (cd "$E2E_DATA" &&
        script -qec "stty cols 250 && exec env -u DISPLAY wine $(printf %q "$HELPER")" \
            "$E2E_ROOT/console.log") >/dev/null 2>&1 || status=$?
    found=$(tr -d '\r' <"$E2E_ROOT/console.log")
    [ "$status" = 1 ] || fail "zrv-check in a console ended with $status: $found"
    [[ $found == *"countries.txt:2:1: error: country \"Armée de l'Air\" has no file \"$name\""* ]] ||
        fail "the console shows: $found"
    (cd "$E2E_DATA" && env -u DISPLAY wine "$HELPER") 2>&1 | cat >"$E2E_ROOT/pipe.log" || true
    (cd "$E2E_DATA" && env -u DISPLAY wine "$HELPER") >"$E2E_ROOT/file.log" 2>&1 || true
    local output
    for output in pipe file; do
        grep -qF "has no file \"$name\"" "$E2E_ROOT/$output.log" ||
            fail "the $output got: $(xxd "$E2E_ROOT/$output.log" | head -n 8)"
    done
}

# install_through_the_label [ENVIRONMENT...]: Load Gunsight on the first entries through the
# window's code (the helper), in that environment; sets LABEL, REASON and MESSAGES to what it
# printed, and checks that GM2 is installed and that no other file is left beside it.
install_through_the_label() {
    [ -n "$HELPER" ] || fail "no label helper given"
    write_catalogue
    local printed
    printed=$(cd "$E2E_DATA" && env "$@" wine "$HELPER" 2>"$E2E_ROOT/helper.log") ||
        fail "the helper ended with $?: $printed $(cat "$E2E_ROOT/helper.log")"
    printed=$(tr -d '\r' <<<"$printed")
    LABEL=$(sed -n 's/^label: //p' <<<"$printed")
    REASON=$(sed -n 's/^reason: //p' <<<"$printed")
    MESSAGES=$(sed -n 's/^message: //p' <<<"$printed")
    [ -z "$MESSAGES" ] || fail "a message box: $MESSAGES"
    installed GM2 || fail "gunsight.spt is not GM2.spt"
    [ "$(sim_entries)" = gunsight.spt ] || fail "the simulator folder holds: $(sim_entries)"
}

scenario_install_label() {
    install_through_the_label
    [ "$LABEL" = "GM2 Loaded" ] || fail "the label says \"$LABEL\" ($REASON)"
    [ -z "$REASON" ] || fail "the label gives a reason: $REASON"
}

# The new gunsight file is in place, but its flush under the new name fails: the label says no
# more than holds, and Windows' reason.
scenario_install_label_flush_fails() {
    [ -f "${ZRV_FAILING_GUNSIGHT_SYNC:-}" ] || fail "no failing-sync library: ${ZRV_FAILING_GUNSIGHT_SYNC:-}"
    local log=$E2E_ROOT/failed-syncs.log
    install_through_the_label LD_PRELOAD="$ZRV_FAILING_GUNSIGHT_SYNC" ZRV_FAILED_SYNC_LOG="$log"
    [ -s "$log" ] || fail "no flush of gunsight.spt under its name reached the system; the label says \"$LABEL\""
    [ "$LABEL" = "GM2 Loaded, not yet safe on disk" ] || fail "the label says \"$LABEL\""
    [ -n "$REASON" ] || fail "the label gives no reason"
    echo "the reason shown: $REASON"
}

# What Windows reads from both programs before starting them (the helper says what it checks).
scenario_program_manifest() {
    [ -n "$HELPER" ] && [ -n "$CHECKER" ] || fail "no manifest reader or no checker given"
    local found status=0
    found=$(env -u DISPLAY wine "$HELPER" "$(windows_path "$ZRV")" "$(windows_path "$CHECKER")" 2>&1) ||
        status=$?
    found=$(tr -d '\r' <<<"$found")
    [ "$status" = 0 ] || fail "the programs' manifests: $found"
    echo "$found"
}

start_display
"scenario_${1//-/_}"
echo "PASS: $1"
