#!/bin/sh
# Usage: zip-release.sh STAGE ZIP
# Zips the folder ZRV in STAGE as ZIP, the same bytes from the same files whatever the time, the
# time zone, the user, the umask and the filesystem: every entry gets the time SOURCE_DATE_EPOCH
# (the build's time if it is unset), read-only or executable permissions for everybody, no
# owner and no extended times (zip -X), and the entries go in the order of their names, not the
# folder's order on disk.
set -eu
stage=$1 zip=$2
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}
cd "$stage"
chmod -R u=rwX,go=rX ZRV
find ZRV -exec touch -h -d "@$epoch" {} +
rm -f "$zip"
# A zip entry's time is local time: UTC makes it the same everywhere.
find ZRV | LC_ALL=C sort | TZ=UTC zip -X -q "$zip" -@
