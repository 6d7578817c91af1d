#!/usr/bin/env bash
# Usage: release-zip.sh ZIP PROGRAMS...
# The release unpacks to the one folder ZRV with the programs, the read-me and the licences,
# and nothing of a catalogue: the demo's sight files must never reach a real simulator.
set -euo pipefail
zip=$1
shift
programs=("${@/%/.exe}")
fail() { echo "FAIL: $*" >&2; exit 1; }

entries=$(unzip -Z1 "$zip")
outside=$(grep -v '^ZRV/' <<<"$entries" || true)
[ -z "$outside" ] || fail "entries outside the folder ZRV: $outside"
# Qt's bundled libjpeg is linked in for JPEG previews, and its licences ask to be carried.
for file in "${programs[@]}" README.txt LICENSE.txt Qt/LGPL-3.0.txt Qt/GPL-3.0.txt Qt/SOURCE \
    Qt/3rdparty/libjpeg-LICENSE.txt Qt/3rdparty/libjpeg-ijg-license.txt libzip/LICENSE.txt \
    libzip/zlib-copyright.txt; do
    grep -qx "ZRV/$file" <<<"$entries" || fail "no ZRV/$file"
done
found=$(grep -ci '\.exe$' <<<"$entries")
[ "$found" = ${#programs[@]} ] || fail "$found programs, not ${#programs[@]}: $(grep -i '\.exe$' <<<"$entries")"
catalogue=$(grep -Ei '\.(spt|bmp)$|/(countries|years)\.txt$|/Sights/' <<<"$entries" || true)
[ -z "$catalogue" ] || fail "catalogue files in the release: $catalogue"
grep -q "Debian's source package" <(unzip -p "$zip" ZRV/Qt/SOURCE) || fail "Qt/SOURCE names no source"
unzip -p "$zip" ZRV/README.txt | grep -q $'zrv.exe.*\r$' || fail "the read-me has no CR LF lines"
# Text files are read as they are, in Notepad: a markup escape ("&amp;", "&#38;") shows as
# written. The patches to Qt are source, where "&name;" is C++.
while IFS= read -r file; do
    escapes=$(unzip -p "$zip" "$file" | grep -noE '&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);' || true)
    [ -z "$escapes" ] || fail "$file holds markup escapes (line:escape): $escapes"
done < <(grep -v -e '/$' -e '\.exe$' -e '\.patch$' <<<"$entries")
echo "PASS: $(wc -l <<<"$entries") entries"
