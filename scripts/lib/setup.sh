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
# The Debian package: cpack finds its library dependencies with dpkg-shlibdeps and file;
# lintian checks it as Debian would.
ZRV_PACKAGE_PACKAGES=(dpkg-dev file lintian)

# zrv_build DIR [CMAKE ARGS...]: configures (once) and builds the project in DIR.
zrv_build() {
    local dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ZRV_ROOT" -B "$dir" -G Ninja "$@" || return 1
    fi
    cmake --build "$dir" --parallel "$(nproc)"
}
