# The static libzip that zrv-check.exe reads zip archives with, cross-built with mingw-w64 from
# Debian's own libzip source on Debian's zlib for Windows (libz-mingw-w64-dev), and kept in a
# cache outside the checkout, beside the Windows Qt, keyed by all that can change its bytes.
# Sourced by windows.sh, after windows-qt.sh (whose source list it fetches through); not run.

# Only the library: no tools, tests or documentation, and nothing beyond deflate and stored
# entries compiled in, which are all that zrv-check unpacks (it tells other methods and
# encryption from the directory alone).
ZRV_LIBZIP_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF
    -DENABLE_WINDOWS_CRYPTO=OFF
)

# zrv_libzip_source_version: the version of Debian's libzip the Linux build uses.
zrv_libzip_source_version() {
    dpkg-query -W -f='${source:Version}' libzip-dev
}

# zrv_fetch_libzip_source DIR: unpacks Debian's libzip source, the Linux build's, into DIR, as
# Qt's is fetched.
zrv_fetch_libzip_source() {
    zrv_fetch_debian_source "$1" "libzip=$(zrv_libzip_source_version)"
}

# zrv_windows_libzip_prefix: where this libzip is cached.
zrv_windows_libzip_prefix() {
    local key home=~
    key=$({
        zrv_libzip_source_version
        printf '%s\n' "${ZRV_LIBZIP_OPTIONS[@]}"
        cat "$ZRV_TOOLCHAIN_FILE"
        dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix \
            mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 libz-mingw-w64-dev cmake 2>/dev/null
        declare -f zrv_build_windows_libzip
    } | sha256sum | cut -c1-12)
    echo "${ZRV_WINDOWS_QT_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/zrv}/libzip-$(zrv_libzip_source_version | tr -c 'A-Za-z0-9.+\n' _)-windows-x64-static-$key"
}

# zrv_build_windows_libzip SOURCE BUILD PREFIX: configures, builds and installs libzip's source
# into PREFIX, with its licence.
zrv_build_windows_libzip() {
    local source=$1 build=$2 prefix=$3
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source/debian/changelog" -STimestamp) || return 1
    export SOURCE_DATE_EPOCH
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ZRV_TOOLCHAIN_FILE" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${ZRV_LIBZIP_OPTIONS[@]}" >"$build.log" 2>&1 &&
        cmake --build "$build" -j "${ZRV_JOBS:-$(nproc)}" >>"$build.log" 2>&1 &&
        cmake --install "$build" >>"$build.log" 2>&1 || { tail -n 30 "$build.log" >&2; return 1; }
    mkdir -p "$prefix/licenses" && cp "$source/LICENSE" "$prefix/licenses/libzip-LICENSE.txt"
}

# zrv_windows_libzip: prints the prefix of the static Windows libzip, building it first (a
# minute) unless the cache has it; a lock beside it makes a second run wait for the first.
zrv_windows_libzip() {
    local prefix lock
    prefix=$(zrv_windows_libzip_prefix)
    mkdir -p "$(dirname "$prefix")" || return 1
    exec {lock}>"$prefix.lock" || return 1
    flock "$lock" || { exec {lock}>&-; return 1; }
    if [ ! -f "$prefix/.complete" ]; then
        local work=$prefix.work source
        rm -rf "$work" "$prefix" && mkdir -p "$work" &&
            echo "=== Building libzip for Windows into $prefix" >&2 &&
            zrv_fetch_libzip_source "$work" >&2 &&
            source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libzip-*' | head -n1) &&
            [ -n "$source" ] &&
            zrv_build_windows_libzip "$source" "$work/build" "$prefix" >&2 &&
            rm -rf "$work" && touch "$prefix/.complete" || { exec {lock}>&-; return 1; }
    fi
    exec {lock}>&-
    echo "$prefix"
}
