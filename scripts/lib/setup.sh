# Shared by the project's commands: installs missing Debian packages, then configures and
# builds the project. Sourced, not run.

ZRV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# zrv_need_packages PACKAGE...: installs those that are not installed yet.
zrv_need_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    # Another apt run (an unattended upgrade, a second command of ours) may hold the lock.
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
    "${sudo[@]}" "${apt[@]}" update -qq &&
        "${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# libicu-dev: the unit tests hold the Windows-1252 table to ICU's.
ZRV_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev fonts-liberation libicu-dev)
# The end-to-end tests and the screenshot (a virtual X server, a keyboard, a camera), and
# the desktop entry's and the AppStream metadata's validators.
ZRV_E2E_PACKAGES=(xvfb xdotool x11-utils imagemagick desktop-file-utils appstream)
# The Debian package: cpack finds its library dependencies with dpkg-shlibdeps and file;
# lintian checks it as Debian would.
ZRV_PACKAGE_PACKAGES=(dpkg-dev file lintian)

# zrv_configure DIR [CMAKE ARGS...]: configures the project in DIR unless its last configure
# succeeded with these same arguments. The arguments are kept in a stamp file written only
# after a configure succeeded. Any other configure starts from a fresh cache, so that neither
# an argument left out now nor what a failed configure cached stays behind.
zrv_configure() {
    local dir=$1
    shift
    local stamp=$dir/zrv-configured-with wanted
    wanted=$(printf '%s\n' "$ZRV_ROOT" "$@")
    if [ ! -f "$dir/CMakeCache.txt" ] || [ ! -f "$stamp" ] ||
        [ "$(cat "$stamp")" != "$wanted" ]; then
        rm -f "$stamp"
        cmake --fresh -S "$ZRV_ROOT" -B "$dir" -G Ninja "$@" || return 1
        printf '%s\n' "$wanted" >"$stamp" || return 1
    fi
}

# zrv_build DIR [CMAKE ARGS...]: configures the project in DIR as zrv_configure does, then
# builds all of it.
zrv_build() {
    zrv_configure "$@" && cmake --build "$1" --parallel "${ZRV_JOBS:-$(nproc)}"
}

# zrv_own_scratch_folder DIR: makes DIR a scratch folder of the project's commands, which they
# may empty and fill: one they made themselves, told by the marker file they leave in it, or
# a new or empty one, which gets the marker now. Any other folder may hold what someone
# keeps, a simulator's real catalogue for one, and is refused with the reason.
ZRV_SCRATCH_MARKER=.zrv-scratch-folder
zrv_own_scratch_folder() {
    local dir=$1
    if [ -f "$dir/$ZRV_SCRATCH_MARKER" ]; then
        return 0
    fi
    if [ -e "$dir" ] &&
        { [ ! -d "$dir" ] || [ ! -r "$dir" ] || [ -n "$(ls -A "$dir" 2>/dev/null)" ]; }; then
        echo "$dir was not made by ZRV's scripts (it holds no $ZRV_SCRATCH_MARKER), so it is" \
            "left as it is: what it holds would be replaced." >&2
        return 1
    fi
    mkdir -p "$dir" && echo "A scratch folder of ZRV's scripts, which replace what it holds." \
        >"$dir/$ZRV_SCRATCH_MARKER"
}

# zrv_show_retries LOG...: the starts of the program the end-to-end tests tried again, as the
# harness logged them (ZRV_E2E_RETRY_LOG), counted and listed. Logs that do not exist hold none.
zrv_show_retries() {
    local log retries=()
    for log in "$@"; do
        [ -f "$log" ] && mapfile -t -O "${#retries[@]}" retries <"$log"
    done
    echo "=== Program starts tried again by the end-to-end tests: ${#retries[@]}"
    [ ${#retries[@]} -eq 0 ] || printf '%s\n' "${retries[@]}"
}

# zrv_show_skipped LOG...: one line naming every test that skipped some of its cases, with how
# many and the first reason, from the logs CTest keeps of its last run in a build folder
# (Testing/Temporary/LastTest.log): Qt Test's "SKIP   :" lines, a script's "SKIP:" lines, and
# the tests CTest itself skipped. Logs that do not exist hold none.
zrv_show_skipped() {
    local log logs=()
    for log in "$@"; do
        [ -f "$log" ] && logs+=("$log")
    done
    local skipped=
    [ ${#logs[@]} -eq 0 ] || skipped=$(awk '
        FNR == 1 {
            build = FILENAME
            sub(/\/Testing\/Temporary\/LastTest\.log$/, "", build)
            sub(/.*\//, "", build)
        }
        match($0, /^[0-9]+\/[0-9]+ Test: /) { test = substr($0, RLENGTH + 1) }
        /^SKIP   : |^SKIP: |^Test Skipped/ {
            key = test " (" build
            if (!(key in count)) {
                order[++n] = key
                reason[key] = $0
                sub(/^SKIP   : [^(]*\([^)]*\) ?|^SKIP: ?/, "", reason[key])
            }
            count[key]++
        }
        END {
            for (i = 1; i <= n; i++)
                printf("%s%s, %d case%s: %s)", (i > 1 ? "; " : ""), order[i], count[order[i]],
                       (count[order[i]] == 1 ? "" : "s"), reason[order[i]])
        }' "${logs[@]}")
    echo "=== Tests skipped: ${skipped:-none}"
}

# zrv_release_environment: fixes what would otherwise reach a release's bytes, so that one
# commit gives the same release wherever and whenever it is built: the time compiled and
# archived is the commit's (SOURCE_DATE_EPOCH, unless it is set; the linker, rcc, CMake's
# archives and CPack take it), the time zone UTC, the locale C, the umask 022. For a subshell
# around a build: it changes the shell it runs in.
zrv_release_environment() {
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(git -C "$ZRV_ROOT" log -1 --format=%ct 2>/dev/null) &&
            [ -n "$SOURCE_DATE_EPOCH" ] ||
            { echo "$ZRV_ROOT is no git checkout: set SOURCE_DATE_EPOCH to the release's time" >&2; return 1; }
    fi
    export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
    umask 022
}

# zrv_publish FILE: puts the release FILE into dist/, in place of other versions of it, and
# lists the releases there in dist/SHA256SUMS, which `sha256sum -c SHA256SUMS` checks in dist/.
zrv_publish() {
    local file=$1 dist=$ZRV_ROOT/dist name
    name=$(basename "$file")
    mkdir -p "$dist" || return 1
    case $name in
    zrv-*-windows-x64.zip) rm -f "$dist"/zrv-*-windows-x64.zip ;;
    zrv_*.deb) rm -f "$dist"/zrv_*.deb ;;
    esac
    cp "$file" "$dist/" && (
        cd "$dist" && shopt -s nullglob &&
            sha256sum zrv-*-windows-x64.zip zrv_*.deb >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS
    )
}

# zrv_ctest DIR [CTEST ARGS...]: runs the tests of the build in DIR, each process bounded to
# ZRV_TEST_MEMORY_MB (default 2048; the largest test needs about 150), so that a fault that
# makes a test grow ends in its failure, not in a machine out of memory. A plain build is
# bounded by RLIMIT_DATA; AddressSanitizer reserves terabytes of shadow memory, which any
# such limit refuses, so a sanitizer build is bounded by the sanitizer's own watch on the
# resident memory (hard_rss_limit_mb), which ends the process with a report.
zrv_ctest() {
    local dir=$1 mb=${ZRV_TEST_MEMORY_MB:-2048}
    shift
    (
        cd "$dir" || exit 1
        if grep -q '^ZRV_SANITIZE:BOOL=ON$' CMakeCache.txt; then
            export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=$mb
        else
            ulimit -d $((mb * 1024)) || exit 1
        fi
        ctest "$@"
    )
}
