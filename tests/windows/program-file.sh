#!/usr/bin/env bash
# Usage: program-file.sh ZRV.EXE OBJDUMP VERSION ICON.ico
# The Windows program file as the release ships it: a GUI program (no console window), one
# that needs no DLL beside it, with the program's icon and its product name and version.
set -euo pipefail
exe=$1 objdump=$2 version=$3 ico=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

headers=$("$objdump" -p "$exe")
grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]+\(Windows GUI\)' <<<"$headers" ||
    fail "not a GUI program: $(grep '^Subsystem' <<<"$headers")"

# Windows' own DLLs are those Wine implements; Qt's, GCC's and mingw's are not among them.
wine_dlls=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/wine/x86_64-windows
[ -d "$wine_dlls" ] || fail "no Wine DLLs in $wine_dlls"
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$imports" ] || fail "no imported DLLs found"
for dll in $imports; do
    case ${dll,,} in
    api-ms-win-*) continue ;;
    esac
    [ -f "$wine_dlls/${dll,,}" ] || fail "imports $dll, which is not one of Windows' own"
done

# The version resource's strings, UTF-16 as resources hold them.
texts=$(strings -el -n 3 "$exe")
value_of() { grep -A1 -x "$1" <<<"$texts" | sed -n 2p; }
[ "$(value_of ProductName)" = ZRV ] || fail "product name: $(value_of ProductName)"
[ "$(value_of ProductVersion)" = "$version" ] || fail "product version: $(value_of ProductVersion)"

# The icon's image (all of the .ico but its 22-byte header) is the program file's icon.
icon_image=$(tail -c +23 "$ico" | xxd -p | tr -d '\n')
xxd -p "$exe" | tr -d '\n' | grep -qF "$icon_image" || fail "the program file lacks the icon"
echo "PASS: $(wc -w <<<"$imports") DLLs, all Windows' own; GUI; ZRV $version; icon"
