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

ZRV_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev fonts-liberation)
# The end-to-end tests and the screenshot (a virtual X server, a keyboard, a camera), and
# the desktop entry's and the AppStream metadata's validators.
ZRV_E2E_PACKAGES=(xvfb xdotool x11-utils imagemagick desktop-file-utils appstream)
# The Debian package: cpack finds its library dependencies with dpkg-shlibdeps and file.
ZRV_PACKAGE_PACKAGES=(dpkg-dev file)

# zrv_build DIR [CMAKE ARGS...]: configures (once) and builds the project in DIR.
zrv_build() {
    local dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ZRV_ROOT" -B "$dir" -G Ninja "$@" || return 1
    fi
    cmake --build "$dir" --parallel "$(nproc)"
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
