#!/usr/bin/env bash
# Usage: explain-difference.sh FIRST SECOND WORK
# Says where two builds of one release differ, down to what a person can act on: for a zip,
# the order of the entries, each entry's recorded attributes (time, permissions, extra fields)
# and contents; for a .deb, its ar members' headers, each tar's compression header, its
# entries' attributes and contents; for a program file (PE or ELF), its headers and each
# section, with the first differing strings; for a text file, its differing lines. WORK is a scratch folder for the unpacked parts.
set -uo pipefail
first=$(realpath "$1") second=$(realpath "$2") work=$3
rm -rf "$work" && mkdir -p "$work/1" "$work/2"

# show TITLE FIRST-TEXT SECOND-TEXT: the first lines of their difference, if any.
show() {
    local title=$1 difference
    difference=$(diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | head -n 12)
    [ -z "$difference" ] || printf '%s:\n%s\n' "$title" "$difference"
}

# program FIRST SECOND NAME: headers and sections of two program files.
program() {
    local a=$1 b=$2 name=$3 section offset
    show "  $name: headers (objdump -p)" "$(objdump -p "$a" 2>&1 | tail -n +3)" "$(objdump -p "$b" 2>&1 | tail -n +3)"
    for section in $(objdump -h "$a" 2>/dev/null | awk '$1 ~ /^[0-9]+$/ { print $2 }'); do
        objcopy -O binary --only-section="$section" "$a" "$work/section.1" 2>/dev/null || continue
        objcopy -O binary --only-section="$section" "$b" "$work/section.2" 2>/dev/null || continue
        if ! cmp -s "$work/section.1" "$work/section.2"; then
            offset=$(cmp "$work/section.1" "$work/section.2" 2>&1 | head -n 1)
            echo "  $name: section $section differs ($offset)"
            show "    its differing strings" "$(strings -n 6 "$work/section.1")" "$(strings -n 6 "$work/section.2")"
        fi
    done
}

# file FIRST SECOND NAME: two files of the same name.
file() {
    local a=$1 b=$2 name=$3
    cmp -s "$a" "$b" && return 0
    if objdump -h "$a" >/dev/null 2>&1; then
        program "$a" "$b" "$name"
    elif grep -Iq . "$a" && grep -Iq . "$b"; then
        show "  $name: its lines" "$(cat "$a")" "$(cat "$b")"
    else
        echo "  $name: contents differ ($(cmp "$a" "$b" 2>&1 | head -n 1))"
    fi
}

# tree FIRST-DIR SECOND-DIR PREFIX: the files of two unpacked trees.
tree() {
    local path
    show "  files in one only" "$(cd "$1" && find . -type f | LC_ALL=C sort)" "$(cd "$2" && find . -type f | LC_ALL=C sort)"
    while IFS= read -r -d '' path; do
        [ -f "$2/$path" ] && file "$1/$path" "$2/$path" "$3${path#./}"
    done < <(cd "$1" && find . -type f -print0)
}

case $first in
*.zip)
    show "the entries' order" "$(unzip -Z1 "$first")" "$(unzip -Z1 "$second")"
    show "the entries' attributes (zipinfo)" "$(TZ=UTC zipinfo -T -l "$first" | sed 1d)" "$(TZ=UTC zipinfo -T -l "$second" | sed 1d)"
    show "the entries' extra fields and times (zipinfo -v)" \
        "$(TZ=UTC zipinfo -v "$first" | grep -v 'offset of\|preceding this file')" \
        "$(TZ=UTC zipinfo -v "$second" | grep -v 'offset of\|preceding this file')"
    unzip -q "$first" -d "$work/1" && unzip -q "$second" -d "$work/2" && tree "$work/1" "$work/2" ""
    ;;
*.deb)
    show "the ar members (ar tv)" "$(ar tv "$first")" "$(ar tv "$second")"
    (cd "$work/1" && ar x "$first") && (cd "$work/2" && ar x "$second")
    for member in "$work"/1/*; do
        name=$(basename "$member")
        other=$work/2/$name
        [ -f "$other" ] && ! cmp -s "$member" "$other" || continue
        echo "member $name differs"
        show "  its compression header" "$(head -c 10 "$member" | xxd)" "$(head -c 10 "$other" | xxd)"
        case $name in
        *.tar*)
            show "  its entries (tar -tv)" "$(TZ=UTC tar -tv --full-time --numeric-owner -f "$member")" \
                "$(TZ=UTC tar -tv --full-time --numeric-owner -f "$other")"
            mkdir -p "$work/1-$name" "$work/2-$name"
            tar -xf "$member" -C "$work/1-$name" && tar -xf "$other" -C "$work/2-$name" &&
                tree "$work/1-$name" "$work/2-$name" "$name:"
            ;;
        esac
    done
    ;;
*) file "$first" "$second" "$(basename "$first")" ;;
esac
