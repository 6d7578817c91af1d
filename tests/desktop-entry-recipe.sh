#!/usr/bin/env bash
# Usage: desktop-entry-recipe.sh INSTALLED-ENTRY
# The README's recipe for a menu entry: a copy of the installed entry without its NoDisplay
# line and its comments (which say why it is hidden) and with a Path= line naming the
# catalogue folder. The copy must be a valid entry that
# menus show and that starts ZRV in that folder, a name with spaces included.
set -euo pipefail
installed=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zrv-entry.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/${installed##*/}

# As README.md gives it, with the folder of the example.
sed -e '/^NoDisplay=/d' -e '/^#/d' -e '/^\[Desktop Entry\]$/aPath=/home/you/.wine/drive_c/Games/European Air War/ZRV' \
    "$installed" >"$copy"

fail() {
    echo "FAIL: $*" >&2
    cat "$copy" >&2
    exit 1
}
desktop-file-validate "$copy" || fail "the copy is no valid desktop entry"
! grep -q '^NoDisplay=' "$copy" || fail "the copy is still hidden from menus"
grep -q '^#' "$installed" || fail "the installed entry has no comments to leave out: mend this test"
! grep -q '^#' "$copy" || fail "the copy keeps the installed entry's comments on being hidden"
[ "$(grep -c '^Path=' "$copy")" = 1 ] || fail "the copy has not one Path= line"
grep -qx 'Path=/home/you/.wine/drive_c/Games/European Air War/ZRV' "$copy" ||
    fail "the copy does not start ZRV in the catalogue folder"
# The copy differs from the installed entry in nothing else.
diff <(grep -v -e '^NoDisplay=' -e '^#' "$installed") <(grep -v '^Path=' "$copy") >&2 ||
    fail "the copy differs from the installed entry in more than those lines"
echo "PASS"
