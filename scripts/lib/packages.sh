# The Debian packages each command needs, and their installation. Sourced, not run.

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
    # The package lists are brought up to date once a run: the commands a run starts inherit
    # that it was done.
    if [ -z "${ZRV_APT_UPDATED:-}" ]; then
        "${sudo[@]}" "${apt[@]}" update -qq || return 1
        export ZRV_APT_UPDATED=1
    fi
    "${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# libicu-dev: the unit tests hold the Windows-1252 table to ICU's, and the OEM code pages too.
# libzip-dev (with zlib1g-dev, and pkg-config to find both): zrv-check reads a pack's zip archive.
ZRV_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev fonts-liberation libicu-dev libzip-dev
                    zlib1g-dev pkg-config)
# The end-to-end tests and the screenshot (a virtual X server, a keyboard, a camera), and
# the desktop entry's and the AppStream metadata's validators. The program as a Wayland client:
# Qt's Wayland plugin, which the package recommends, a compositor, and the accessibility bus
# with Python's client of it, through which the test reads the windows.
ZRV_E2E_PACKAGES=(xvfb xdotool x11-utils imagemagick desktop-file-utils appstream qt6-wayland
                  weston dbus-daemon at-spi2-core python3-pyatspi)
# The filesystems the install's tests make for real: ext4 (the power cut) and NTFS through
# ntfs-3g, which also brings mkntfs (the file system without unnamed files of a Windows
# partition).
ZRV_FILESYSTEM_PACKAGES=(e2fsprogs ntfs-3g)
# The Debian package: cpack finds its library dependencies with dpkg-shlibdeps and file;
# lintian checks it as Debian would.
ZRV_PACKAGE_PACKAGES=(dpkg-dev file lintian)

# The Windows build: the cross compilers and the zip, and what makes Qt from its source; zlib
# for Windows, which zrv-check.exe's libzip is built on.
ZRV_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                      binutils-mingw-w64-x86-64 dpkg-dev patch zip unzip libz-mingw-w64-dev)
# Wine and what the tests under it need beyond the end-to-end ones: the Russian locale, a hex
# dump, the clipboard.
ZRV_WINE_PACKAGES=(wine wine64 locales xxd xclip)
