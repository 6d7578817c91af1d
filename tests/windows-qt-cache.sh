#!/usr/bin/env bash
# Usage: windows-qt-cache.sh SOURCE SCRATCH
# The Windows Qt's cache and source (scripts/lib/windows-qt.sh and windows-qt-source.sh), without building Qt: the private
# source list takes every archive of the machine's lists, whatever the mirror's address; the
# cache's key follows what changes Qt's bytes and not the cache's folder nor ZRV_JOBS; a second
# run waits for the first one's lock instead of going ahead; the build runs ZRV_JOBS jobs and
# says how far it has come while it runs.
set -euo pipefail
source=$1 scratch=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$source/scripts/lib/setup.sh"
source "$source/scripts/lib/windows.sh"
rm -rf "$scratch" && mkdir -p "$scratch/etc/sources.list.d"

# A machine whose mirrors have no "debian" in their address, in both forms of apt's lists.
cat >"$scratch/etc/sources.list" <<'EOF'
# deb http://commented.example/out bookworm main
deb http://mirror.example.org/pub/linux bookworm main
  deb [signed-by=/usr/share/keyrings/k.gpg] https://10.1.2.3/os bookworm-updates main contrib
deb-src http://sources.example.net/os bookworm main
EOF
cat >"$scratch/etc/sources.list.d/local.sources" <<'EOF'
Types: deb
URIs: http://archive.internal/os
Suites: bookworm bookworm-security
Components: main
Signed-By: /usr/share/keyrings/k.gpg

Types: deb
URIs: http://off.internal/os
Suites: bookworm
Components: main
Enabled: no
EOF
zrv_qt_source_list "$scratch/etc" "$scratch/apt"
list=$(cat "$scratch/apt/sources.list")
for line in "deb-src http://mirror.example.org/pub/linux bookworm main" \
    "deb-src [signed-by=/usr/share/keyrings/k.gpg] https://10.1.2.3/os bookworm-updates main contrib" \
    "deb-src http://sources.example.net/os bookworm main"; do
    grep -qxF "$line" <<<"$list" || fail "the source list lacks \"$line\":"$'\n'"$list"
done
! grep -q commented <<<"$list" || fail "a commented line went into the source list"
stanzas=$(cat "$scratch/apt/sources.list.d/local.sources")
[ "$(grep -c '^Types: deb-src$' <<<"$stanzas")" = 2 ] || fail "the stanzas are not both deb-src:"$'\n'"$stanzas"
grep -q '^URIs: http://archive.internal/os$' <<<"$stanzas" || fail "the stanza of archive.internal is gone"
grep -q '^Enabled: no$' <<<"$stanzas" || fail "a disabled stanza was enabled"

# The key: the same in any cache folder, another for other options.
first=$(ZRV_WINDOWS_QT_CACHE=$scratch/c zrv_windows_qt_prefix)
second=$(ZRV_WINDOWS_QT_CACHE=$scratch/a-cache-of-another-length zrv_windows_qt_prefix)
[ "$(basename "$first")" = "$(basename "$second")" ] || fail "the cache's folder changes the key: $first, $second"
other=$(ZRV_QT_OPTIONS+=(-DFEATURE_gif=OFF) && ZRV_WINDOWS_QT_CACHE=$scratch/c zrv_windows_qt_prefix)
[ "$other" != "$first" ] || fail "other Qt options give the same cache entry $first"

# The lock: while another run holds it, a run waits, then takes the entry the other completed.
export ZRV_WINDOWS_QT_CACHE=$scratch/c
mkdir -p "$scratch/c"
(
    exec {lock}>"$first.lock"
    flock "$lock"
    touch "$scratch/held"
    sleep 2
    mkdir -p "$first" && touch "$first/.complete"
    echo released >>"$scratch/order"
) &
holder=$!
while [ ! -e "$scratch/held" ]; do sleep 0.1; done
# A run that went ahead would build Qt: here it fails instead of fetching Qt's source.
zrv_fetch_qt_source() { echo "went ahead to build Qt" >&2; return 1; }
prefix=$(zrv_windows_qt 2>"$scratch/waiter.log") || fail "the second run did not wait: $(cat "$scratch/waiter.log")"
echo waited >>"$scratch/order"
wait "$holder"
[ "$prefix" = "$first" ] || fail "the waiting run gave $prefix, not $first"
[ "$(cat "$scratch/order")" = $'released\nwaited' ] || fail "the second run did not wait: $(cat "$scratch/order")"
grep -q 'Waiting for another build of Qt for Windows' "$scratch/waiter.log" ||
    fail "the waiting run did not say so: $(cat "$scratch/waiter.log")"
# The jobs: ZRV_JOBS sets how many compilers the build runs at once, and changes no key.
[ "$(ZRV_JOBS=1 zrv_windows_qt_prefix)" = "$(ZRV_JOBS=9 zrv_windows_qt_prefix)" ] ||
    fail "ZRV_JOBS changes the cache key"
# A build of a stand-in Qt by a stand-in CMake, which takes its time over three steps: the
# build gets ZRV_JOBS's jobs, and says how far it has come while it runs, and no more after.
export ZRV_WINDOWS_QT_CACHE=$scratch/built
mkdir -p "$scratch/bin"
printf '%s\n' '#!/usr/bin/env bash' \
    'if [ "$1" = --build ]; then' \
    "    echo \"\$4\" >\"$scratch/jobs\"" \
    '    for step in 1 2 3; do echo "[$step/3] Building step $step"; sleep 1.5; done' \
    'fi' >"$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"
zrv_fetch_qt_source() {
    mkdir -p "$1/qt6-base-stand-in/debian" &&
        printf 'qt6-base (1-1) unstable; urgency=medium\n\n  * Stand-in.\n\n -- ZRV <zrv@example.org>  Mon, 01 Jan 2024 00:00:00 +0000\n' \
            >"$1/qt6-base-stand-in/debian/changelog"
}
zrv_collect_qt_licences() { mkdir -p "$2"; }
ZRV_QT_PATCHES=()
PATH=$scratch/bin:$PATH ZRV_JOBS=2 ZRV_QT_PROGRESS_SECONDS=1 zrv_windows_qt >/dev/null 2>"$scratch/built.log" ||
    fail "the stand-in build failed: $(cat "$scratch/built.log")"
[ "$(cat "$scratch/jobs")" = 2 ] || fail "the build ran $(cat "$scratch/jobs") jobs, not ZRV_JOBS's 2"
grep -qE '^=== Building Qt for Windows: \[[12]/3\]$' "$scratch/built.log" ||
    fail "the build did not say how far it had come: $(cat "$scratch/built.log")"
lines=$(wc -l <"$scratch/built.log")
sleep 2
[ "$(wc -l <"$scratch/built.log")" = "$lines" ] || fail "the progress went on after the build"
echo "PASS: every archive as a source, a key of the Qt's own, a lock waited for, jobs, progress"
rm -rf "$scratch"
