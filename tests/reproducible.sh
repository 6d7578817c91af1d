#!/usr/bin/env bash
# Usage: reproducible.sh windows|package SOURCE SCRATCH
# Makes a release with its script (scripts/windows: the zip; scripts/package: the .deb) in a
# copy of SOURCE, makes a commit there that changes only README.md, a day later, and makes the
# release again in the same build folder; then makes it in a fresh clone of that commit, which
# differs the way another packager's machine does: the folder and its length, the files'
# times, the umask, the time zone. The release of the folder used again must be the fresh
# clone's, byte for byte, and carry the later commit's time; where they differ, it says what
# differs: which entry of the zip or member of the package, which header or section of a
# program file. SOURCE is a git checkout, or a tree without git (a release's source tarball)
# with SOURCE_DATE_EPOCH set to its time. The Windows copies use the Qt already built (it is an
# error if it is missing: this must not build Qt again).
set -euo pipefail
kind=$1 source=$2 scratch=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v git >/dev/null || fail "git is not installed: the copies are commits of their own"
source=$(cd "$source" && pwd -P)
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
    from_git=yes
    epoch=$(git -C "$source" log -1 --format=%ct)
elif [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    from_git=no
    epoch=$SOURCE_DATE_EPOCH
else
    fail "$source is no git checkout, so it has no commit time: set SOURCE_DATE_EPOCH to its" \
        "release's time to test it"
fi
# The README-only commit, a day later: its release differs only in its time.
later=$((epoch + 86400))
unset SOURCE_DATE_EPOCH

# commit TIME MESSAGE: commits what the folder holds, at TIME.
commit() {
    git add -A &&
        GIT_AUTHOR_DATE=@$1 GIT_COMMITTER_DATE=@$1 git -c user.name=zrv -c user.email=zrv@invalid \
            commit -q -m "$2"
}

# sources: the source tree's files, NUL-separated: those git tracks or would track, or in a
# tree without git all but its build folders and releases.
sources() {
    if [ "$from_git" = yes ]; then
        git ls-files -z --cached --others --exclude-standard |
            xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' _
    else
        find . \( -path './build*' -o -path ./dist -o -path ./.cache \) -prune -o ! -type d -print0
    fi
}

# copy DIR UMASK MTIME: the source tree's files, under UMASK, with the time MTIME, as one
# commit of the time $epoch.
copy() {
    local dir=$1 mask=$2 mtime=$3
    mkdir -p "$dir"
    (
        umask "$mask"
        cd "$source"
        sources | tar --null -T - -cf - | (cd "$dir" && tar -xf - --no-same-permissions --no-same-owner)
        find "$dir" -exec touch -h -d "$mtime" {} +
        cd "$dir"
        git init -q && commit "$epoch" release
    )
}

rm -rf "$scratch"
first=$scratch/a/zrv
# The second copy on another filesystem where there is room (a folder's order on disk is the
# filesystem's), else beside the first.
elsewhere=$scratch
if [ -d /dev/shm ] && [ "$(df --output=fstype /dev/shm | tail -n 1)" != "$(df --output=fstype "$(dirname "$scratch")" | tail -n 1)" ] &&
    [ "$(df --output=avail -k /dev/shm | tail -n 1)" -gt 2000000 ]; then
    elsewhere=$(mktemp -d /dev/shm/zrv-reproducible.XXXXXX)
    trap 'rm -rf "$elsewhere"' EXIT
fi
second=$elsewhere/a-folder-of-another-length/zrv
echo "The copies: $first ($(df --output=fstype "$(dirname "$scratch")" | tail -n 1)), $second ($(df --output=fstype "$elsewhere" | tail -n 1))"
copy "$first" 022 '2001-01-01 00:00 UTC'

case $kind in
windows)
    script=scripts/windows
    pattern='zrv-*-windows-x64.zip'
    # The Qt the copies would use must be the one already built.
    qt=$(bash -c 'source "$1/scripts/lib/setup.sh" && source "$1/scripts/lib/windows.sh" && zrv_windows_qt_prefix' _ "$first")
    [ -f "$qt/.complete" ] || fail "no Windows Qt built at $qt: the copies would build it again"
    ;;
package)
    script=scripts/package
    pattern='zrv_*.deb'
    ;;
*) fail "unknown release $kind" ;;
esac

# The first release; then the README-only commit and the release again in the same build
# folder, in a time zone 5 hours 45 minutes away; then the fresh clone's, under another umask.
(umask 022 && cd "$first" && TZ=UTC "$script" >"$scratch/first.log" 2>&1) ||
    { tail -n 30 "$scratch/first.log"; fail "$script failed in $first"; }
earlier=("$first"/dist/$pattern)
[ -f "${earlier[0]}" ] || fail "no $pattern in $first/dist"
cp "${earlier[0]}" "$scratch/earlier-release"
(cd "$first" && echo "A line of no consequence." >>README.md && commit "$later" "README: one more line")
(umask 022 && cd "$first" && TZ=Asia/Kathmandu "$script" >"$scratch/again.log" 2>&1) ||
    { tail -n 30 "$scratch/again.log"; fail "$script failed again in $first"; }
(
    umask 002
    git clone -q "$first" "$second"
    find "$second" -exec touch -h -d '2 days ago' {} +
)
(umask 002 && cd "$second" && TZ=UTC "$script" >"$scratch/second.log" 2>&1) ||
    { tail -n 30 "$scratch/second.log"; fail "$script failed in $second"; }
epoch=$later

releases=()
for dir in "$first" "$second"; do
    found=("$dir"/dist/$pattern)
    [ -f "${found[0]}" ] || fail "no $pattern in $dir/dist"
    (cd "$dir/dist" && sha256sum -c --quiet SHA256SUMS) || fail "$dir/dist/SHA256SUMS does not match"
    grep -q "  $(basename "${found[0]}")\$" "$dir/dist/SHA256SUMS" || fail "SHA256SUMS does not name ${found[0]}"
    releases+=("${found[0]}")
done

if ! cmp -s "${releases[@]}"; then
    echo "The release made again in $first after the README-only commit and the fresh clone's differ:"
    bash "$(dirname "${BASH_SOURCE[0]}")/explain-difference.sh" "${releases[@]}" "$scratch/explain" || true
    fail "${releases[0]} and ${releases[1]} are not the same bytes"
fi
# The later commit's time is in the release, so the earlier one, of the same files, differs.
! cmp -s "$scratch/earlier-release" "${releases[0]}" ||
    fail "the release made after the README-only commit is the earlier commit's"

# What they carry: the commit's time, and nothing of who built them or where.
case $kind in
windows)
    # No entry names its owner: the user who builds is not in the zip.
    [ "$(zipinfo -v "${releases[0]}" | grep -c 'Unix UID/GID')" = 0 ] || fail "the zip's entries name their owner"
    stamp=$(TZ=UTC zipinfo -T -l "${releases[0]}" 'ZRV/zrv.exe' | awk '{ print $(NF - 1) }')
    want=$(TZ=UTC date -d "@$epoch" +%Y%m%d.%H%M%S)
    # DOS times have two-second steps.
    [ "${stamp:0:13}" = "${want:0:13}" ] || fail "ZRV/zrv.exe carries the time $stamp, not the commit's $want"
    # The program's own header carries the commit's time as its link time.
    unzip -p "${releases[0]}" ZRV/zrv.exe >"$scratch/zrv.exe"
    linked=$(TZ=UTC objdump -p "$scratch/zrv.exe" | sed -n 's/^Time\/Date[[:space:]]*//p' | head -n 1)
    [ "$linked" = "$(TZ=UTC date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')" ] ||
        fail "zrv.exe says it was linked $linked, not at the commit's time $want"
    # Neither the checkout's folder nor the Qt cache's (where Qt was built) is in the programs:
    # another Qt cache, which the test does not build, gives the same bytes.
    for program in zrv zrv-check; do
        unzip -p "${releases[0]}" "ZRV/$program.exe" >"$scratch/$program.exe"
        for folder in "$first" "$qt"; do
            ! grep -qaF "$folder" "$scratch/$program.exe" || fail "$program.exe holds the folder $folder"
        done
    done
    ;;
package)
    # Every entry belongs to root, whoever builds.
    owners=$(dpkg-deb --fsys-tarfile "${releases[0]}" | tar -tv --numeric-owner -f - | awk '{ print $2 }' | sort -u)
    [ "$owners" = 0/0 ] || fail "the package's entries belong to $owners, not only root (0/0)"
    stamp=$(dpkg-deb --fsys-tarfile "${releases[0]}" | TZ=UTC tar -tv --full-time -f - ./usr/bin/zrv | awk '{ print $4 "T" $5 }')
    want=$(TZ=UTC date -d "@$epoch" +%Y-%m-%dT%H:%M:%S)
    [ "$stamp" = "$want" ] || fail "/usr/bin/zrv carries the time $stamp, not the commit's $want"
    # The package as released, remade by dpkg-deb after cpack, passes lintian as cpack's does.
    command -v lintian >/dev/null || fail "lintian is not installed"
    lintian --fail-on error,warning "${releases[0]}" || fail "lintian finds fault with ${releases[0]}"
    ;;
esac
echo "PASS: $(basename "${releases[0]}") twice the same, $(sha256sum <"${releases[0]}" | cut -c1-16)…, of the commit's time $want"
rm -rf "$scratch"
