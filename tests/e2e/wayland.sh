#!/usr/bin/env bash
# Usage: wayland.sh SCENARIO PATH-TO-ZRV
# The real program as a Wayland client, through Qt's Wayland plugin: no X display is named to
# it, so it cannot fall back on X11, and no platform either, so Qt takes Wayland as it does on
# a Wayland desktop. The compositor is weston, with its kiosk shell, which puts
# each window in a fixed place (the centre of the screen; a dialog over the centre of its
# parent). Weston's headless backend has no seat that takes input from outside; its X11 backend
# on the harness's own Xvfb display has one, fed by xdotool's keys and clicks, so the program is
# driven through the compositor as a player's keyboard and mouse drive it. What the compositor
# learns of the program's windows is read from its protocol log, and what the program shows in
# them through the accessibility bus (AT-SPI), as a screen reader reads it.
ZRV=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e.sh" "$1" "$2"

APP_ID=io.github.zrv_gunsight.zrv
# The compositor's screen, and the main window's place on it: the window's size without
# decorations (Form1's 8115 x 5505 twips), centred.
SCREEN_W=1000
SCREEN_H=740
WINDOW_X=$(((SCREEN_W - 541) / 2))
WINDOW_Y=$(((SCREEN_H - 367) / 2))
WESTON_PID=
# The shell: kiosk for the scenarios that click at fixed places; the desktop shell, whose
# windows have Qt's own decorations and may be maximized, where a scenario says so.
WESTON_SHELL=kiosk-shell.so
LOAD_PIDS=()
WESTON_LOG=$E2E_ROOT/weston.log
export XDG_RUNTIME_DIR=$E2E_ROOT/runtime
# In the sanitizer build: each leak's whole stack, so that one of Qt's Wayland plugin, some made
# through a plugin Qt has unloaded by the end, reaches the library the suppressions name.
[ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0
mkdir -m 0700 "$XDG_RUNTIME_DIR"

e2e_stop_launcher() {
    [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null || true
    local pid
    for pid in "${LOAD_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}

e2e_describe_launcher() {
    echo "--- what the compositor said last:"
    grep -v '\]\[proto\]' "$WESTON_LOG" 2>/dev/null | tail -n 20 || true
    echo "--- what the program's windows show to assistive technology:"
    accessible_tree 2>&1 | head -n 60 || true
}

start_compositor() {
    weston --backend=x11-backend.so --use-pixman --shell="$WESTON_SHELL" --socket=zrv-e2e \
        --width=$SCREEN_W --height=$SCREEN_H --idle-time=0 --logger-scopes=log,proto \
        --log="$WESTON_LOG" >"$E2E_ROOT/weston.out" 2>&1 &
    WESTON_PID=$!
    wait_for "$E2E_TIMEOUT" test -S "$XDG_RUNTIME_DIR/zrv-e2e" ||
        fail "weston did not start: $(cat "$E2E_ROOT/weston.out" "$WESTON_LOG" 2>/dev/null)"
    # The keys go to the X window under the pointer: the compositor's, away from the program's.
    xdotool mousemove 2 2
}

start_wayland_program() {
    # As a Wayland desktop starts it: Qt chooses Wayland by itself, seeing WAYLAND_DISPLAY.
    (cd "$E2E_DATA" && exec env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=zrv-e2e \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$ZRV" >"$E2E_ROOT/zrv.log" 2>&1) &
    E2E_APP_PID=$!
}

# toplevel TITLE: the program's window of that title as the compositor's protocol log names it,
# the last one made: its client and the id of its xdg_toplevel ("" when there is none).
toplevel() {
    sed -n 's/.*\]\[proto\] client \(0x[0-9a-f]*\) rq xdg_toplevel@\([0-9]*\)\.set_title("'"$1"'")$/\1 \2/p' \
        "$WESTON_LOG" | tail -n 1
}

has_toplevel() { [ -n "$(toplevel "$1")" ]; }

# has_app_id CLIENT TOPLEVEL: the toplevel was given the desktop entry's id.
has_app_id() { requests "$1" | grep -xF "xdg_toplevel@$2.set_app_id(\"$APP_ID\")" >/dev/null; }

# requests CLIENT: the requests of that client in the protocol log, one a line.
requests() { sed -n "s/.*\\]\\[proto\\] client $1 rq //p" "$WESTON_LOG"; }

# mapped CLIENT TOPLEVEL: its surface has been given a buffer and committed after the
# compositor's first configure was acknowledged: the window is on the screen.
mapped() {
    requests "$1" | awk -v toplevel="xdg_toplevel@$2" '
        /^xdg_wm_base@[0-9]+\.get_xdg_surface\(new id / {
            match($0, /xdg_surface@[0-9]+, wl_surface@[0-9]+/)
            split(substr($0, RSTART, RLENGTH), ids, ", ")
            surface_of[ids[1]] = ids[2]
        }
        /^xdg_surface@[0-9]+\.get_toplevel\(new id / && index($0, "(new id " toplevel ")") {
            split($0, part, "."); xdg = part[1]; surface = surface_of[xdg]
        }
        xdg != "" && index($0, xdg ".ack_configure(") == 1 { acked = 1 }
        acked && index($0, surface ".attach(wl_buffer@") == 1 { attached = 1 }
        attached && $0 == surface ".commit()" { found = 1 }
        END { exit !found }'
}

# red_pixels: how many pixels of the screen are pure red, the colour of GM2's preview.
red_pixels() {
    import -window root "$E2E_ROOT/screen.png"
    convert "$E2E_ROOT/screen.png" -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
        -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}
preview_shown() { [ "$(red_pixels)" -ge 9000 ]; } # of the preview's 100 x 100

# click X Y: a click at that point of the main window, the pointer then back on the
# compositor's background.
click() {
    xdotool mousemove $((WINDOW_X + $1)) $((WINDOW_Y + $2)) click 1
    sleep 0.3
    xdotool mousemove 2 2
}
click_country_list() { click 140 52; }


fighter_list_shown() { shows '^  panel "FIGHTER:" .*showing'; }

# busy_loops COUNT: that many processes that keep a core busy until the scenario ends, as a
# loaded machine or a CI runner does.
busy_loops() {
    local i
    for ((i = 0; i < $1; i++)); do
        bash -c 'while :; do :; done' &
        LOAD_PIDS+=($!)
    done
}

# two_busy_cores: the scenario, and all it starts from now on (the compositor, the program),
# kept to two cores, as a CI runner has, whatever this machine has, and three busy loops on
# them.
two_busy_cores() {
    local cpus
    cpus=$(/usr/bin/python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
    taskset -cp "$cpus" $$ >/dev/null || fail "cannot keep the scenario to the cores $cpus"
    busy_loops 3
}

# never_within SECONDS COMMAND...: the accessible tree can be read, and the command fails, each
# time it is tried over that time: what must not happen has had the time to happen.
never_within() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    while [ $SECONDS -lt $deadline ]; do
        accessible_tree >/dev/null 2>&1 || { sleep 0.1; continue; }
        ! "$@" >/dev/null 2>&1 || return 1
        sleep 0.2
    done
}

# has_parent CLIENT BOX MAIN: the compositor was told that the box is a dialog of the main window.
has_parent() {
    requests "$1" | grep -xF "xdg_toplevel@$2.set_parent(xdg_toplevel@$3)" >/dev/null
}

# surface_of CLIENT TOPLEVEL: the xdg_surface that the toplevel was made from.
surface_of() {
    requests "$1" | sed -n 's/^\(xdg_surface@[0-9]*\)\.get_toplevel(new id xdg_toplevel@'"$2"')$/\1/p' |
        tail -n 1
}

# maximized_size CLIENT TOPLEVEL: the size of the compositor's last configure of the toplevel
# with a size of its own ("" before one).
configured_size() {
    sed -n 's/.*\]\[proto\] client '"$1"' ev xdg_toplevel@'"$2"'\.configure(\([1-9][0-9]*\), \([1-9][0-9]*\), array)$/\1 \2/p' \
        "$WESTON_LOG" | tail -n 1
}

# takes_configured_size CLIENT TOPLEVEL W H: the window's geometry, set after the compositor
# configured W x H, is W x H.
takes_configured_size() {
    local surface
    surface=$(surface_of "$1" "$2")
    requests "$1" | grep -xF "$surface.set_window_geometry(0, 0, $3, $4)" >/dev/null
}

# drawn_box LEFT TOP WIDTH HEIGHT: within that area of the screen, the left, top, width and
# height, from the area's corner, of what is drawn in other colours than the window's
# background.
drawn_box() {
    import -window root "$E2E_ROOT/screen.png"
    convert "$E2E_ROOT/screen.png" -crop "$3x$4+$1+$2" +repage -fill white -opaque 'srgb(239,239,239)' \
        -trim -format '%[fx:page.x] %[fx:page.y] %w %h\n' info:
}

# window_on_screen: where the desktop shell put the window: the left, top, width and height of
# the area of the window's background colour, decorations and all.
window_on_screen() {
    import -window root "$E2E_ROOT/screen.png"
    convert "$E2E_ROOT/screen.png" -fill black +opaque 'srgb(239,239,239)' -fill white \
        -opaque 'srgb(239,239,239)' -morphology Erode Square:2 -trim \
        -format '%[fx:page.x-2] %[fx:page.y-2] %[fx:w+4] %[fx:h+4]\n' info:
}

# The window maps with the desktop entry's id; a pick and Load Gunsight install the sight; the
# window says so; EXIT ends the program.
scenario_wayland_install() {
    write_catalogue
    start_compositor
    start_accessibility_bus
    start_wayland_program
    wait_for "$E2E_TIMEOUT" has_toplevel "  ZRV " || fail "no window titled \"  ZRV \""
    local client main
    read -r client main < <(toplevel "  ZRV ")
    wait_for "$E2E_TIMEOUT" has_app_id "$client" "$main" ||
        fail "the window's application id is not $APP_ID: $(requests "$client" | grep -F "xdg_toplevel@$main.set_app_id")"
    wait_for "$E2E_TIMEOUT" mapped "$client" "$main" || fail "the window was not mapped"
    wait_for "$E2E_TIMEOUT" shows '^filler "  ZRV " .*active' || fail "the window is not active"
    first_entries_then_load
    installed GM2 || fail "gunsight.spt is not GM2.spt"
    wait_for "$E2E_TIMEOUT" shows '^  label "GM2 Loaded" .*showing' || fail "the window does not say \"GM2 Loaded\""
    wait_for "$E2E_TIMEOUT" preview_shown || fail "the screen shows $(red_pixels) pixels of GM2's red preview"
    keys space # EXIT has the focus now
    expect_exit 0
    [ "$(sim_entries)" = gunsight.spt ] || fail "the simulator folder holds: $(sim_entries)"
}

# The fatal report is a box of its own over the main window, which takes no input meanwhile:
# the click and the key that pick a country in the window alone pick nothing while the box is
# up. Return closes it, and the program ends with status 1.
scenario_wayland_fatal_report() {
    write_catalogue
    start_compositor
    start_accessibility_bus

    # The click and the key, without the box: they pick the first country.
    start_wayland_program
    wait_for "$E2E_TIMEOUT" shows '^filler "  ZRV " .*active' || fail "the window is not active"
    click_country_list
    keys Down
    wait_for "$E2E_TIMEOUT" fighter_list_shown || fail "the click and the key picked no country"
    kill "$E2E_APP_PID"
    wait_exit

    rm "$E2E_DATA/years.txt"
    start_wayland_program
    report_is_a_dialog_of_the_main_window
    shows '^filler "  ZRV " ' && ! shows '^filler "  ZRV " .*active' ||
        fail "the main window is not there, or it is active beside the report"
    keys Return
    expect_exit 1
    [ -z "$(sim_entries)" ] || fail "the simulator folder holds: $(sim_entries)"

    # Once more, and the click and the key on the main window. (The kiosk shell then puts the
    # main window over its box, so the program is ended from outside.)
    start_wayland_program
    wait_for "$E2E_TIMEOUT" shows '^alert "ZRV" .*active' || fail "no report"
    click_country_list
    keys Down
    never_within 1 fighter_list_shown || fail "the main window took a pick while the report was up"
    wait_for "$E2E_TIMEOUT" shows '^alert "ZRV" ' || fail "the report is gone"
    running || fail "the program ended before the report was closed"
}

# report_is_a_dialog_of_the_main_window: the program's fatal report about the missing years.txt
# comes up, as a dialog of the main window, once each has been told to the compositor.
report_is_a_dialog_of_the_main_window() {
    wait_for "$E2E_TIMEOUT" shows '^alert "ZRV" .*active' || fail "no report"
    wait_for "$E2E_TIMEOUT" report_parented || {
        local client main box_client box
        read -r client main < <(toplevel "  ZRV ")
        read -r box_client box < <(toplevel "ZRV")
        [ -n "$box" ] && [ "$box_client" = "$client" ] ||
            fail "the compositor knows no box \"ZRV\" of the program's last start"
        fail "the report is not a dialog of the main window"
    }
    local client main box
    read -r client main < <(toplevel "  ZRV ")
    read -r _ box < <(toplevel "ZRV")
    wait_for "$E2E_TIMEOUT" mapped "$client" "$box" || fail "the report was not mapped"
    wait_for "$E2E_TIMEOUT" shows '^  label "ZRV has to close\.\\n\\nFile: .*/years\.txt\\nProblem: the file does not exist' ||
        fail "the report says: $(accessible_tree | grep -A2 '^alert')"
}

# report_parented: the last box "ZRV" and the last main window are of one client, and the box
# was made a dialog of that window.
report_parented() {
    local client main box_client box
    read -r client main < <(toplevel "  ZRV ")
    read -r box_client box < <(toplevel "ZRV")
    [ -n "$box" ] && [ "$box_client" = "$client" ] && has_parent "$client" "$box" "$main"
}

# The fatal report at start, on two busy cores: a dialog of the main window all the same, five
# starts in a row, each ended by OK within 5 seconds (a bound on a hang).
scenario_wayland_fatal_report_under_load() {
    write_catalogue
    rm "$E2E_DATA/years.txt"
    two_busy_cores
    start_compositor
    start_accessibility_bus
    local round
    for ((round = 1; round <= 5; round++)); do
        start_wayland_program
        report_is_a_dialog_of_the_main_window
        keys Return
        E2E_TIMEOUT=5 expect_exit 1
    done
}

# Qt's own decorations offer a maximize button even for a window of one size, and a
# compositor may maximize such a window by a key of its own (weston's Super+Shift+M): either
# way the program takes the size the compositor configures and goes on, its controls in the
# middle; it is not ended for a protocol error. The close button then ends it.
scenario_wayland_maximize() {
    write_catalogue
    WESTON_SHELL=desktop-shell.so
    start_compositor
    start_accessibility_bus
    maximized_by button
    kill "$E2E_APP_PID"
    wait_exit
    maximized_by key
    # The close button of the maximized window, at the right of its title bar, ends the
    # program as EXIT does.
    xdotool mousemove $((SCREEN_W - 3 - 8 - 9)) $((SCREEN_H - $(configured_size_of_last) + 15)) click 1
    E2E_TIMEOUT=5 expect_exit 0
}

# configured_size_of_last: the height the compositor last configured the last main window to.
configured_size_of_last() {
    local client main
    read -r client main < <(toplevel "  ZRV ")
    configured_size "$client" "$main" | cut -d' ' -f2
}

# told_one_size CLIENT TOPLEVEL: whether the client has told the compositor the window's one
# size as its largest, as far as the compositor's log has been written.
told_one_size() {
    requests "$1" | grep -xF "xdg_toplevel@$2.set_max_size(541, 367)" >/dev/null
}

# window_on_screen_is WIDTH HEIGHT: whether the window on the screen has that size, frame and
# all, as the screen shows it now.
window_on_screen_is() {
    local left top width height
    read -r left top width height < <(window_on_screen)
    [ "$width" = "$1" ] && [ "$height" = "$2" ]
}

# drawn_box_is LEFT TOP WIDTH HEIGHT BOX: whether what is drawn in that part of the screen
# lies in BOX ("left top width height"), as the screen shows it now.
drawn_box_is() {
    [ "$(drawn_box "$1" "$2" "$3" "$4")" = "$5" ]
}

# maximized_by button|key: starts the program and has the window maximized that way.
maximized_by() {
    start_wayland_program
    wait_for "$E2E_TIMEOUT" shows '^filler "  ZRV " .*active' || fail "the window is not active"
    local client main left top width height
    read -r client main < <(toplevel "  ZRV ")
    wait_for "$E2E_TIMEOUT" mapped "$client" "$main" || fail "the window was not mapped"
    wait_for "$E2E_TIMEOUT" told_one_size "$client" "$main" ||
        fail "the compositor was not told the window's one size: $(requests "$client" | grep -F "xdg_toplevel@$main.set_m")"
    wait_for "$E2E_TIMEOUT" window_on_screen_is 547 400 ||
        fail "the window on the screen is $(window_on_screen), not 547 x 400"
    sleep 0.5 # its controls drawn, once the window is there
    read -r left top width height < <(window_on_screen)
    local before
    before=$(drawn_box $((left + 3)) $((top + 30)) 541 367)
    if [ "$1" = button ]; then
        # The maximize button of Qt's decorations: 18 pixels square, 31 from the right of the
        # title bar that is 30 high.
        xdotool mousemove $((left + width - 3 - 8 - 18 - 5 - 9)) $((top + 15)) click 1
        sleep 0.3
        xdotool mousemove 2 2
    else
        xdotool key super+shift+m
    fi
    wait_for "$E2E_TIMEOUT" test -n "$(configured_size "$client" "$main")" ||
        fail "$1: the compositor did not maximize the window"
    wait_for "$E2E_TIMEOUT" takes_configured_size "$client" "$main" $(configured_size "$client" "$main") ||
        fail "$1: the window did not take the size $(configured_size "$client" "$main"): $(requests "$client" | tail -n 5)"
    sleep 0.5
    running || fail "$1: the program ended when the window was maximized"
    ! grep -q 'error' "$E2E_ROOT/zrv.log" || fail "the program says: $(cat "$E2E_ROOT/zrv.log")"
    wait_for "$E2E_TIMEOUT" shows '^filler "  ZRV " .*active' ||
        fail "$1: the maximized window is not active"
    # The content in the middle of the room given: what it draws, as far from each side.
    local width height inner_width inner_height x y w h
    read -r width height < <(configured_size "$client" "$main")
    inner_width=$((width - 6)) inner_height=$((height - 33))
    read -r x y w h <<<"$before"
    # The shell's panel is above the maximized window.
    local inner_top=$((SCREEN_H - height + 30))
    wait_for "$E2E_TIMEOUT" drawn_box_is 3 "$inner_top" "$inner_width" "$inner_height" \
        "$((x + (inner_width - 541) / 2)) $((y + (inner_height - 367) / 2)) $w $h" ||
        fail "$1: the controls drawn at $before in the window are at $(drawn_box 3 "$inner_top" "$inner_width" "$inner_height") in the maximized one, not in its middle"
}

# EXIT ends the program, every time, on a busy machine: twenty starts, each ended by EXIT after
# an install, each ending within 5 seconds (a bound on a hang, not a measure of speed). Qt
# 6.4's Wayland plugin, taken down at the end, could wait for its event thread for good, most
# often on a machine with fewer free cores than busy threads.
scenario_wayland_exits_under_load() {
    write_catalogue
    two_busy_cores
    start_compositor
    start_accessibility_bus
    local round
    for ((round = 1; round <= 20; round++)); do
        rm -f "$E2E_SIM/gunsight.spt"
        start_wayland_program
        wait_for "$E2E_TIMEOUT" shows '^filler "  ZRV " .*active' ||
            fail "round $round: the window is not active"
        first_entries_then_load
        installed GM2 || fail "round $round: gunsight.spt is not GM2.spt"
        wait_for "$E2E_TIMEOUT" shows '^  push button "EXIT" .*focused' ||
            fail "round $round: EXIT has not the focus"
        keys space
        E2E_TIMEOUT=5 expect_exit 0
    done
}

start_display
"scenario_${1//-/_}"
echo "PASS: $1"
