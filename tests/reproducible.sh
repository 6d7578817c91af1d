#!/usr/bin/env bash
# Usage: reproducible.sh windows|package SOURCE SCRATCH
# Makes a release twice with its script (scripts/windows: the zip; scripts/package: the .deb),
# in two copies of SOURCE that differ the way two packagers' machines do: the folder and its
# length, the files' times, the umask, the time zone. Both copies are one commit of the same
# time, so the script takes its time from git. The two releases must be the same bytes and
# carry the commit's time; where they differ, it says what differs: which entry of the zip or
# member of the package, which header or section of a program file. The Windows copies use the
# Qt already built (it is an error if it is missing: this must not build Qt again).
set -euo pipefail
kind=$1 source=$2 scratch=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null || date +%s)
unset SOURCE_DATE_EPOCH

# copy DIR UMASK MTIME: the checkout's files (those git tracks or would track), under UMASK,
# with the time MTIME, as one commit of the time $epoch.
copy() {
    local dir=$1 mask=$2 mtime=$3
    mkdir -p "$dir"
    (
        umask "$mask"
        cd "$source"
        git ls-files -z --cached --others --exclude-standard | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' _ |
            tar --null -T - -cf - | (cd "$dir" && tar -xf - --no-same-permissions --no-same-owner)
        find "$dir" -exec touch -h -d "$mtime" {} +
        cd "$dir"
        git init -q && git add -A &&
            GIT_AUTHOR_DATE=@$epoch GIT_COMMITTER_DATE=@$epoch git -c user.name=zrv -c user.email=zrv@invalid \
                commit -q -m release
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
copy "$second" 002 '2 days ago'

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

# The two runs, one after the other, in time zones 5 hours 45 minutes apart.
(umask 022 && cd "$first" && TZ=UTC "$script" >"$scratch/first.log" 2>&1) ||
    { tail -n 30 "$scratch/first.log"; fail "$script failed in $first"; }
(umask 002 && cd "$second" && TZ=Asia/Kathmandu "$script" >"$scratch/second.log" 2>&1) ||
    { tail -n 30 "$scratch/second.log"; fail "$script failed in $second"; }

releases=()
for dir in "$first" "$second"; do
    found=("$dir"/dist/$pattern)
    [ -f "${found[0]}" ] || fail "no $pattern in $dir/dist"
    (cd "$dir/dist" && sha256sum -c --quiet SHA256SUMS) || fail "$dir/dist/SHA256SUMS does not match"
    grep -q "  $(basename "${found[0]}")\$" "$dir/dist/SHA256SUMS" || fail "SHA256SUMS does not name ${found[0]}"
    releases+=("${found[0]}")
done

if ! cmp -s "${releases[@]}"; then
    echo "The two releases differ:"
    bash "$(dirname "${BASH_SOURCE[0]}")/explain-difference.sh" "${releases[@]}" "$scratch/explain" || true
    fail "${releases[0]} and ${releases[1]} are not the same bytes"
fi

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
