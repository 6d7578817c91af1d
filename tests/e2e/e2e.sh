#!/usr/bin/env bash
# Usage: e2e.sh SCENARIO PATH-TO-ZRV
# Each scenario starts the real program as a user would and checks what it leaves behind.
ZRV=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# The keyboard road through the window: the first entry of each list, then "Load Gunsight".
# The focus starts on the country list; Shift+Tab reaches the fighter list, which comes
# before it in the tab order, and Tab twice the year list.
first_entries_then_load() {
    keys Down shift+Tab Down Tab Tab Down
    keys space
}

# load_gm2_then_exit [FAILURE]: starts ZRV, takes the first entries to Load Gunsight, waits
# until GM2 is installed (else fails with FAILURE) and ends the program with EXIT.
load_gm2_then_exit() {
    start_program
    main_window >/dev/null
    first_entries_then_load
    installed GM2 || fail "${1:-gunsight.spt is not GM2.spt}"
    keys space # EXIT has the focus now
    expect_exit 0
}

# installed SIGHT: waits until gunsight.spt is that sight's file, byte for byte.
installed() { wait_for "$E2E_TIMEOUT" cmp -s "$E2E_DATA/Sights/$1.spt" "$E2E_SIM/gunsight.spt"; }

# preview_is WINDOW COLOUR: the middle of the preview, which stands at (153, 219) in the
# window and is 100 pixels square, has that colour.
preview_is() { [ "$(pixel "$1" 203 269)" = "$2" ]; }

write_catalogue() {
    catalogue_file countries.txt 'RAF\r\nLuftwaffe\r\n'
    catalogue_file years.txt '1940\r\n1941\r\n'
    catalogue_file RAF.txt 'Spitfire,1940,GM2\r\nSpitfire,1941,MkII\r\n'
    catalogue_file Luftwaffe.txt 'Bf 109,1940,Broken\r\n'
    catalogue_file Sights/GM2.spt 'GM2\r\n\000\032\n\377'
    catalogue_file Sights/MkII.spt 'MkII\r\n\000'
    catalogue_file Sights/Broken.spt 'Broken\000\r\n'
    catalogue_file Sights/Broken.bmp 'BM not a picture'
    picture Sights/GM2.bmp '#ff0000'
    picture Sights/MkII.bmp '#00ff00'
    picture Nopic.bmp '#808080'
}

scenario_install() {
    write_catalogue
    load_gm2_then_exit
    [ "$(sim_entries)" = gunsight.spt ] || fail "the simulator folder holds: $(sim_entries)"
}

scenario_missing_years() {
    write_catalogue
    rm "$E2E_DATA/years.txt"
    start_program
    message_box >/dev/null
    keys Return
    wait_exit
    [ "$E2E_EXIT_STATUS" != 0 ] || fail "the program ended with status 0 after a fatal failure"
    [ -z "$(sim_entries)" ] || fail "the simulator folder holds: $(sim_entries)"
}

scenario_missing_country() {
    write_catalogue
    catalogue_file countries.txt 'Nowhere\r\nRAF\r\n'
    start_program
    main_window >/dev/null
    keys Down
    message_box >/dev/null
    keys Return
    wait_for "$E2E_TIMEOUT" no_window_titled "ZRV" || fail "the message box did not close"
    sleep 0.5
    running || fail "the program ended after the message"
    [ -n "$(window_titled "  ZRV ")" ] || fail "the window is gone"
    [ -z "$(sim_entries)" ] || fail "the simulator folder holds: $(sim_entries)"
}

new_main_window() {
    local id
    id=$(window_titled "  ZRV ")
    [ -n "$id" ] && [ "$id" != "$1" ]
}

scenario_reset_after_install() {
    write_catalogue
    start_program
    local first
    first=$(main_window)
    first_entries_then_load
    installed GM2 || fail "first install"
    keys Tab space # from EXIT to Reset, and press it
    wait_for "$E2E_TIMEOUT" new_main_window "$first" || fail "Reset built no new window"
    running || fail "the program ended on Reset"
    main_window >/dev/null
    # The second country this time: Luftwaffe, Bf 109, 1940.
    keys Down Down shift+Tab Down Tab Tab Down
    keys space
    installed Broken || fail "second install"
    keys space
    expect_exit 0
}

scenario_damaged_preview() {
    write_catalogue
    start_program
    local window
    window=$(main_window)
    keys Down Down shift+Tab Down Tab Tab Down # Luftwaffe, Bf 109, 1940: Broken.bmp
    wait_for "$E2E_TIMEOUT" preview_is "$window" "128,128,128" ||
        fail "the preview shows $(pixel "$window" 203 269), not the placeholder"
    running || fail "the program ended"
}

# preview_is_near WINDOW R,G,B: as preview_is, within a few steps of each part, as a JPEG
# of one flat colour decodes.
preview_is_near() {
    local shown wanted i
    IFS=, read -ra shown <<<"$(pixel "$1" 203 269)"
    IFS=, read -ra wanted <<<"$2"
    for i in 0 1 2; do
        [ $((shown[i] - wanted[i])) -le 8 ] && [ $((wanted[i] - shown[i])) -le 8 ] || return 1
    done
}

# A JPEG preview and a GIF placeholder, both named .bmp as ZRV names every picture: shown.
scenario_picture_formats() {
    write_catalogue
    convert -size 32x32 'xc:#ff0000' "JPEG:$E2E_DATA/Sights/GM2.bmp"
    convert -size 32x32 'xc:#808080' "GIF:$E2E_DATA/Nopic.bmp"
    start_program
    local window
    window=$(main_window)
    keys Down shift+Tab Down Tab Tab Down # RAF, Spitfire, 1940: GM2.bmp
    wait_for "$E2E_TIMEOUT" preview_is_near "$window" "255,0,0" ||
        fail "the JPEG preview shows as $(pixel "$window" 203 269)"
    keys space
    installed GM2 || fail "gunsight.spt is not GM2.spt"
    keys space
    expect_exit 0

    start_program
    window=$(main_window)
    keys Down Down shift+Tab Down Tab Tab Down # Luftwaffe, Bf 109, 1940: Broken.bmp, no picture
    wait_for "$E2E_TIMEOUT" preview_is "$window" "128,128,128" ||
        fail "the GIF placeholder shows as $(pixel "$window" 203 269)"
    keys space
    installed Broken || fail "gunsight.spt is not Broken.spt"
    keys space
    expect_exit 0
}

# What a crashed installation left beside gunsight.spt goes with the next one (its process id,
# past any a system gives, runs nowhere); another program's file stays.
scenario_crash_leftover_tidied() {
    write_catalogue
    printf 'leftover' >"$E2E_SIM/gunsight.spt.zrv-999999999"
    printf 'another program' >"$E2E_SIM/gunsight.spt.Ab12Cd"
    load_gm2_then_exit
    [ "$(sim_entries | LC_ALL=C sort | tr '\n' ' ')" = "gunsight.spt gunsight.spt.Ab12Cd " ] ||
        fail "the simulator folder holds: $(sim_entries)"
}

# A file size limit smaller than the sight (20 KB), set before ZRV starts (ulimit -f, in KiB): the write
# fails with the system's reason and ZRV ends in its report, rather than vanishing by the
# signal such a write raises. The old gunsight stays, and no other file.
scenario_file_size_limit() {
    write_catalogue
    catalogue_file Sights/GM2.spt "$(printf 'GM2 sight %.0s' {1..2000})"
    printf 'old gunsight\r\n\000' >"$E2E_SIM/gunsight.spt"
    cp "$E2E_SIM/gunsight.spt" "$E2E_ROOT/old.spt"
    E2E_LAUNCH=(bash -c 'ulimit -f 8 && exec "$@"' file-size-limit "${E2E_LAUNCH[@]}")
    start_program
    main_window >/dev/null
    first_entries_then_load
    message_box >/dev/null
    # The report the box shows, as the program prints it too.
    local report
    report=$(cat "$E2E_ROOT/zrv.log")
    [[ $report == *"ZRV has to close."*"gunsight.spt"*"File too large"* ]] ||
        fail "the report says: $report"
    keys Return
    expect_exit 1 # the fatal report's, not a signal's
    cmp -s "$E2E_ROOT/old.spt" "$E2E_SIM/gunsight.spt" || fail "the old gunsight.spt was changed"
    [ "$(sim_entries)" = gunsight.spt ] || fail "the simulator folder holds: $(sim_entries)"
}

# Root loads a sight over a player's gunsight.spt, which only the player may read: it stays the
# player's, with its group and permissions, and a new one gets the owner of the folder.
scenario_players_gunsight_as_root() {
    if [ "$(id -u)" != 0 ]; then
        [ "${CI:-}" != true ] || fail "under CI this must run as root, but runs as $(id -un)"
        echo "SKIP: only root may install over another user's file and keep its owner"
        exit 0
    fi
    write_catalogue
    printf 'old gunsight\r\n' >"$E2E_SIM/gunsight.spt"
    chown nobody:nogroup "$E2E_SIM/gunsight.spt"
    chmod 0640 "$E2E_SIM/gunsight.spt"
    load_gm2_then_exit
    [ "$(stat -c '%U:%G %a' "$E2E_SIM/gunsight.spt")" = "nobody:nogroup 640" ] ||
        fail "gunsight.spt is now $(stat -c '%U:%G %a' "$E2E_SIM/gunsight.spt")"

    rm "$E2E_SIM/gunsight.spt"
    chown nobody:nogroup "$E2E_SIM"
    load_gm2_then_exit "no new gunsight.spt"
    [ "$(stat -c '%U:%G' "$E2E_SIM/gunsight.spt")" = "nobody:nogroup" ] ||
        fail "the new gunsight.spt belongs to $(stat -c '%U:%G' "$E2E_SIM/gunsight.spt")"
    [ "$(sim_entries)" = gunsight.spt ] || fail "the simulator folder holds: $(sim_entries)"
}

# The catalogue folder is a link ("EAW/ZRV" leading to a pack kept elsewhere), entered from a
# shell by the link's path: the gunsight goes to the folder that holds the link, and nowhere
# in the pack's folder.
scenario_linked_catalogue_folder() {
    write_catalogue
    mkdir -p "$E2E_ROOT/packs"
    mv "$E2E_DATA" "$E2E_ROOT/packs/ZRV"
    ln -s "$E2E_ROOT/packs/ZRV" "$E2E_DATA"
    load_gm2_then_exit "gunsight.spt in the folder that holds the link is not GM2.spt"
    [ ! -e "$E2E_ROOT/packs/gunsight.spt" ] || fail "the pack's folder got a gunsight.spt"
    [ "$(sim_entries)" = gunsight.spt ] || fail "the simulator folder holds: $(sim_entries)"
}

# report_text: the text of the message box at hand, which Windows' message boxes copy on
# Ctrl+C (Qt's do only on Windows); Wine hands the clipboard on to X.
report_text() {
    keys ctrl+c
    xclip -o -selection clipboard 2>/dev/null
}

# Catalogues are made on Windows: their files are found as Windows finds them, by the Linux
# program and the Windows one alike. Each case changes the catalogue in one way, takes the road
# of the first entries to Load Gunsight (RAF, Spitfire, 1940: GM2) and ends in one of:
#   SIGHT-FILE TARGET  the file installed (below the catalogue folder), and the gunsight file's
#                      name afterwards: the simulator's folder holds no other gunsight file;
#   fatal PROBLEM      the fatal report, which names PROBLEM; the old gunsight is untouched.
file_name_case_sight_in_other_case() {
    catalogue_file RAF.txt 'Spitfire,1940,gm2\r\n'
    echo "Sights/GM2.spt gunsight.spt"
}
file_name_case_sights_folder_in_other_case() {
    mv "$E2E_DATA/Sights" "$E2E_DATA/SIGHTS"
    echo "SIGHTS/GM2.spt gunsight.spt"
}
file_name_case_gunsight_in_other_case() {
    mv "$E2E_SIM/gunsight.spt" "$E2E_SIM/GUNSIGHT.SPT"
    echo "Sights/GM2.spt GUNSIGHT.SPT"
}
file_name_case_backslash_subfolder() {
    catalogue_file RAF.txt 'Spitfire,1940,RAF\\GM2\r\n'
    mkdir "$E2E_DATA/Sights/RAF"
    mv "$E2E_DATA/Sights/GM2.spt" "$E2E_DATA/Sights/GM2.bmp" "$E2E_DATA/Sights/RAF/"
    echo "Sights/RAF/GM2.spt gunsight.spt"
}
file_name_case_staying_in() {
    catalogue_file RAF.txt 'Spitfire,1940,RAF\\..\\GM2\r\n'
    echo "Sights/GM2.spt gunsight.spt"
}
file_name_case_leading_out_with_backslashes() {
    catalogue_file RAF.txt 'Spitfire,1940,..\\..\\secret\r\n'
    printf 'a file of the simulator' >"$E2E_SIM/secret.spt"
    echo "fatal leads out of its folder"
}
file_name_case_leading_out_with_slashes() {
    catalogue_file RAF.txt 'Spitfire,1940,../../secret\r\n'
    printf 'a file of the simulator' >"$E2E_SIM/secret.spt"
    echo "fatal leads out of its folder"
}
file_name_case_absolute() {
    catalogue_file RAF.txt 'Spitfire,1940,C:\\GM2\r\n'
    echo "fatal the name is absolute"
}
file_name_case_fifo() {
    rm "$E2E_DATA/Sights/GM2.spt" && mkfifo "$E2E_DATA/Sights/GM2.spt"
    echo "fatal the file cannot be read" # Wine gives no reason of its own: "Invalid parameter"
}
file_name_case_link_to_dev_zero() {
    ln -sf /dev/zero "$E2E_DATA/Sights/GM2.spt"
    echo "fatal the file cannot be read"
}
file_name_case_empty_sight() {
    : >"$E2E_DATA/Sights/GM2.spt"
    echo "fatal the sight file is empty"
}

scenario_file_names() {
    local old='old gunsight\r\n\000\377' name outcome detail report
    printf "$old" >"$E2E_ROOT/old.spt"
    for name in sight_in_other_case sights_folder_in_other_case gunsight_in_other_case \
        backslash_subfolder staying_in leading_out_with_backslashes leading_out_with_slashes \
        absolute fifo link_to_dev_zero empty_sight; do
        rm -rf "$E2E_SIM" && mkdir -p "$E2E_DATA/Sights"
        write_catalogue
        printf "$old" >"$E2E_SIM/gunsight.spt"
        read -r outcome detail < <("file_name_case_$name")
        local others
        others=$(sim_entries | grep -vix gunsight.spt || true)
        start_program
        main_window >/dev/null
        first_entries_then_load
        if [ "$outcome" != fatal ]; then
            wait_for "$E2E_TIMEOUT" cmp -s "$E2E_DATA/$outcome" "$E2E_SIM/$detail" ||
                fail "$name: $detail is not $outcome; the simulator folder holds: $(sim_entries)"
            keys space # EXIT
            expect_exit 0
            [ "$(sim_entries | grep -vxF "$others" || true)" = "$detail" ] ||
                fail "$name: the simulator folder holds: $(sim_entries)"
            continue
        fi
        message_box >/dev/null
        # The Linux program's words are held by the window's own table (tst_broken_catalogues).
        if [[ $ZRV == *.exe ]]; then
            report=$(report_text)
            [[ $report == *"ZRV has to close"*"$detail"* ]] || fail "$name: the report says: $report"
        fi
        keys Return
        expect_exit 1
        cmp -s "$E2E_ROOT/old.spt" "$E2E_SIM/gunsight.spt" || fail "$name: gunsight.spt was changed"
        [ "$(sim_entries | grep -vxF "$others" || true)" = gunsight.spt ] ||
            fail "$name: the simulator folder holds: $(sim_entries)"
    done
}

# zrv-check finds the files as the window does, with the same findings from the Linux program
# and the Windows one: a sight in another letter case is a note, one that leads out of its
# folder and an empty one are errors.
scenario_checker_file_names() {
    local checker
    checker=$(dirname "$ZRV")/src/check/zrv-check
    [[ $ZRV != *.exe ]] || checker+=.exe
    write_catalogue
    catalogue_file RAF.txt 'Spitfire,1940,gm2\r\nSpitfire,1941,..\\..\\secret\r\n'
    printf 'a file of the simulator' >"$E2E_SIM/secret.spt"
    catalogue_file Luftwaffe.txt 'Bf 109,1940,Empty\r\n'
    : >"$E2E_DATA/Sights/Empty.spt"
    local status=0 found
    (cd "$E2E_DATA" && exec "${E2E_LAUNCH[@]}" "$checker") >"$E2E_ROOT/check.log" 2>&1 || status=$?
    found=$(tr -d '\r' <"$E2E_ROOT/check.log" | grep -v '^wine: ' || true)
    [ "$status" = 1 ] || fail "zrv-check ended with $status: $found"
    local brief
    brief=$(sed -n 's/^\([^ ]*:[0-9]*\):[0-9]*: \([a-z]*\):.*/\1 \2/p' <<<"$found" | tr '\n' ' ')
    [ "$brief" = "RAF.txt:1 note RAF.txt:1 note RAF.txt:2 error RAF.txt:2 warning Luftwaffe.txt:1 error Luftwaffe.txt:1 warning " ] ||
        fail "zrv-check finds: $found"
    [[ $found == *'leads out of its folder'*'sight "Empty" has no file "Sights/Empty.spt" that can be installed: the sight file is empty'* ]] ||
        fail "zrv-check says: $found"
}

# shows_from_start TEXT: an edit field of the program holds TEXT, its cursor before the first
# letter.
shows_from_start() {
    accessible_tree 2>/dev/null | grep -F "text=\"$1\" caret=" | grep ' caret=0$' >/dev/null
}

# A long country and a long fighter, each wider than its list, show from their start once
# picked, as on Windows: the edit field's cursor before their first letter, what a screen reader
# reads too.
scenario_long_names() {
    local country='Regia Aeronautica (Italian Royal Air Force, 1923-1946)'
    local fighter='Messerschmitt Bf 109 G-6, late production, Regia Aeronautica'
    write_catalogue
    catalogue_file countries.txt "\"$country\"\r\nRAF\r\n"
    catalogue_file "$country.txt" "\"$fighter\",1940,GM2\r\n"
    start_accessibility_bus
    E2E_LAUNCH=(env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "${E2E_LAUNCH[@]}")
    start_program
    main_window >/dev/null
    keys Down
    wait_for "$E2E_TIMEOUT" shows_from_start "$country" ||
        fail "the country list shows: $(accessible_tree | grep -F 'text=')"
    keys shift+Tab Down
    wait_for "$E2E_TIMEOUT" shows_from_start "$fighter" ||
        fail "the fighter list shows: $(accessible_tree | grep -F 'text=')"
    keys Tab Tab Down space
    installed GM2 || fail "gunsight.spt is not GM2.spt"
    keys space
    expect_exit 0
}

# motif_hints WINDOW: the window's _MOTIF_WM_HINTS as "flags functions decorations".
motif_hints() {
    xprop -id "$1" -notype _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS = \([0-9a-fx]*\), \([0-9a-fx]*\), \([0-9a-fx]*\).*/\1 \2 \3/p'
}

# offers_no_maximize WINDOW: the window manager is told the window has one size, and neither a
# maximize button nor the maximize function (MWM_DECOR_MAXIMIZE 0x40, MWM_FUNC_MAXIMIZE 0x10).
offers_no_maximize() {
    local flags functions decorations
    read -r flags functions decorations < <(motif_hints "$1")
    [ -n "$decorations" ] || fail "the window $1 has no _MOTIF_WM_HINTS"
    # The hints say which functions the window has only where flag 1 is set, and which
    # decorations where flag 2 is; without them, the window manager gives it every one.
    ((flags & 2)) && ! ((decorations & 0x40)) ||
        fail "the window $1 has a maximize button: $(xprop -id "$1" _MOTIF_WM_HINTS)"
    ((flags & 1)) && ! ((functions & 0x10)) ||
        fail "the window $1 may be maximized: $(xprop -id "$1" _MOTIF_WM_HINTS)"
    local sizes
    sizes=$(xprop -id "$1" WM_NORMAL_HINTS)
    local minimum maximum
    minimum=$(sed -n 's/.*program specified minimum size: \(.*\)$/\1/p' <<<"$sizes")
    maximum=$(sed -n 's/.*program specified maximum size: \(.*\)$/\1/p' <<<"$sizes")
    [ -n "$minimum" ] && [ "$minimum" = "$maximum" ] ||
        fail "the window $1 has not one size: $sizes"
}

# Neither the window nor its message boxes offer to be maximized: their window manager hints
# leave out the maximize button and function.
scenario_no_maximize() {
    write_catalogue
    catalogue_file countries.txt 'Nowhere\r\nRAF\r\n'
    start_program
    local window box
    window=$(main_window)
    offers_no_maximize "$window"
    keys Down
    box=$(message_box)
    offers_no_maximize "$box"
    keys Return
    wait_for "$E2E_TIMEOUT" no_window_titled "ZRV" || fail "the message box did not close"
    running || fail "the program ended after the message"
}

# Run, this script plays one scenario; sourced, it lends its scenarios to another.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    start_display
    "scenario_${1//-/_}"
    echo "PASS: $1"
fi
