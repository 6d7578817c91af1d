#!/bin/sh
# Usage: release-time.sh FILE
# Keeps in FILE the release's time, SOURCE_DATE_EPOCH of the build's environment ("unset" when
# there is none), and touches FILE only when that time changes: the steps that write the time
# into the release depend on FILE, so that a build folder used again for a later commit links
# and zips again even when no source changed.
set -eu
file=$1
time=${SOURCE_DATE_EPOCH:-unset}
if [ ! -f "$file" ] || [ "$(cat "$file")" != "$time" ]; then
    printf '%s\n' "$time" >"$file.new"
    mv "$file.new" "$file"
fi
