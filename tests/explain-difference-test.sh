#!/usr/bin/env bash
# Usage: explain-difference-test.sh SCRATCH
# explain-difference.sh on small releases that differ the ways builds do: it must name the
# zip entry whose time or contents differ, the package member and tar entry with a text file's
# differing line, and the section of a program file with the string (a build folder) that
# differs.
set -euo pipefail
scratch=$1
explain=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/explain-difference.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch"
cd "$scratch"

# expect FIRST SECOND TEXT...: the explanation of their difference holds each TEXT.
expect() {
    local first=$1 second=$2 text said
    shift 2
    said=$(bash "$explain" "$first" "$second" "$scratch/work")
    for text in "$@"; do
        grep -qF -- "$text" <<<"$said" || fail "explaining $first and $second, no \"$text\" in:"$'\n'"$said"
    done
}

# Two program files whose read-only data holds another build folder.
for n in 1 2; do
    printf 'const char *where(void) { return "/home/builder%s/zrv/src/main.c"; }\n' "$n" >"where$n.c"
    cc -c -O1 -o "where$n.o" "where$n.c"
done
expect where1.o where2.o "section .rodata" "/home/builder1/zrv/src/main.c" "/home/builder2/zrv/src/main.c"

# Two zips: one entry of another time, one program of another build.
for n in 1 2; do
    mkdir -p "zip$n/ZRV" && cp "where$n.o" "zip$n/ZRV/zrv.exe" && echo read me >"zip$n/ZRV/README.txt"
    touch -d '2020-01-01 00:00 UTC' "zip$n/ZRV/zrv.exe"
done
touch -d '2020-01-01 00:00 UTC' zip1/ZRV/README.txt
touch -d '2021-06-01 12:00 UTC' zip2/ZRV/README.txt
for n in 1 2; do (cd "zip$n" && find ZRV | LC_ALL=C sort | TZ=UTC zip -X -q "../release$n.zip" -@); done
expect release1.zip release2.zip "the entries' attributes" "ZRV/README.txt" "zrv.exe: section .rodata"

# Two packages: another time for their members and entries.
for n in 1 2; do
    mkdir -p "deb$n/DEBIAN" "deb$n/usr/bin"
    printf 'Package: zrv\nVersion: 1.0\nArchitecture: all\nInstalled-Size: %s\nMaintainer: x <x@invalid>\nDescription: x\n' \
        $((n * 100)) >"deb$n/DEBIAN/control"
    cp "where1.o" "deb$n/usr/bin/zrv"
done
SOURCE_DATE_EPOCH=1600000000 dpkg-deb -Zgzip --root-owner-group -b deb1 release1.deb >/dev/null
SOURCE_DATE_EPOCH=1700000000 dpkg-deb -Zgzip --root-owner-group -b deb2 release2.deb >/dev/null
expect release1.deb release2.deb "the ar members" "member data.tar.gz differs" "./usr/bin/zrv" \
    "control.tar.gz:control: its lines" "Installed-Size: 100" "Installed-Size: 200"
echo "PASS: program sections, zip entries and package members named where they differ"
rm -rf "$scratch"
