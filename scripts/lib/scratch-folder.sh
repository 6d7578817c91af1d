# The scratch folders the commands fill, told apart from folders someone keeps. Sourced, not run.

# zrv_own_scratch_folder DIR: makes DIR a scratch folder of the project's commands, which they
# may empty and fill: one they made themselves, told by the marker file they leave in it, or
# a new or empty one, which gets the marker now. Any other folder may hold what someone
# keeps, a simulator's real catalogue for one, and is refused with the reason.
ZRV_SCRATCH_MARKER=.zrv-scratch-folder
zrv_own_scratch_folder() {
    local dir=$1
    if [ -f "$dir/$ZRV_SCRATCH_MARKER" ]; then
        return 0
    fi
    if [ -e "$dir" ] &&
        { [ ! -d "$dir" ] || [ ! -r "$dir" ] || [ -n "$(ls -A "$dir" 2>/dev/null)" ]; }; then
        echo "$dir was not made by ZRV's scripts (it holds no $ZRV_SCRATCH_MARKER), so it is" \
            "left as it is: what it holds would be replaced." >&2
        return 1
    fi
    mkdir -p "$dir" && echo "A scratch folder of ZRV's scripts, which replace what it holds." \
        >"$dir/$ZRV_SCRATCH_MARKER"
}
