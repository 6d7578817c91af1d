# The Windows build: the program cross-built with mingw-w64 against a static Qt for Windows
# (windows-qt.sh). Sourced after setup.sh, not run.

ZRV_TOOLCHAIN_FILE=$ZRV_ROOT/cmake/mingw-w64-x86_64.cmake
source "$ZRV_ROOT/scripts/lib/windows-qt.sh"
source "$ZRV_ROOT/scripts/lib/windows-libzip.sh"

# zrv_windows_build DIR: cross-builds the program, its tests under Wine and the release zip in
# DIR, against the cached Windows Qt, in the environment of a release.
zrv_windows_build() {
    local dir=$1 qt libzip
    qt=$(zrv_windows_qt) || return 1
    libzip=$(zrv_windows_libzip) || return 1
    (
        zrv_release_environment &&
            zrv_build "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$ZRV_TOOLCHAIN_FILE" \
                -DCMAKE_PREFIX_PATH="$qt" -DZRV_LIBZIP_PREFIX="$libzip" $(zrv_host_qt_options)
    )
}
