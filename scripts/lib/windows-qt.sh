# The static Qt for 64-bit Windows, made from Debian's own Qt source with mingw-w64 and kept in
# a cache outside the checkout, keyed by all that can change its bytes. Sourced by windows.sh,
# after setup.sh; not run.

# Changes made to Qt's source before it is built (each explains itself).
ZRV_QT_PATCHES=("$ZRV_ROOT"/cmake/qt-windows/*.patch)

source "$ZRV_ROOT/scripts/lib/windows-qt-source.sh"

# Only what the program needs: Core, Gui and Widgets with the Windows platform plugin, and
# every picture format the Linux build reads for previews (BMP, PNG, JPEG and GIF, from Qt's
# bundled code), so that a catalogue shows alike on both. The Windows tablet support is off
# because Debian's source leaves out its third-party headers; pkg-config is off and the
# bundled libraries forced so that nothing of the host leaks in.
ZRV_QT_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_pkg_config=OFF -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
    -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_testlib=OFF -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_jpeg=ON -DFEATURE_gif=ON -DFEATURE_sessionmanager=OFF
    -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_textodfwriter=OFF
    -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_dockwidget=OFF
    -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_dial=OFF
    -DFEATURE_lcdnumber=OFF -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF
    -DFEATURE_filedialog=OFF -DFEATURE_wizard=OFF -DFEATURE_columnview=OFF
    -DFEATURE_relocatable=ON -Dxmlstarlet=OFF
)
# OpenGL stays: in Qt 6.4 the Windows platform plugin does not compile without it.
# The programs must not depend on where Qt was built: a relocatable Qt compiles in no install
# prefix (a static one takes the program's folder). Qt squeezes its MIME database with
# xmlstarlet wherever that happens to be installed; it is never looked for (OFF counts as found).

# The host's Qt, whose moc, rcc and CMake files the cross builds use.
zrv_host_qt_options() {
    echo -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
}

# zrv_windows_qt_tools: the versions of the build machine's packages whose output goes into the
# Windows Qt's bytes: the compilers, the Windows headers and runtime, the assembler and linker,
# and CMake (which packs Qt's MIME database).
zrv_windows_qt_tools() {
    dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
        mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 cmake 2>/dev/null
}

# zrv_windows_qt_prefix: where the Windows Qt of this version and these options is cached. The
# key is all that can change Qt's bytes: its source and changes, its options, the toolchain, the
# tools' versions and the way it is built; not the cache's path, which reaches no byte.
zrv_windows_qt_prefix() {
    # ~ rather than $HOME: a CI job may run without HOME, and ~ then is the user's own folder.
    local key home=~
    key=$({
        zrv_qt_source_version
        printf '%s\n' "${ZRV_QT_OPTIONS[@]}"
        cat "$ZRV_TOOLCHAIN_FILE" "${ZRV_QT_PATCHES[@]}"
        declare -f zrv_collect_qt_licences # the licences are part of what is cached
        zrv_windows_qt_tools
        declare -f zrv_build_windows_qt
    } | sha256sum | cut -c1-12)
    echo "${ZRV_WINDOWS_QT_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/zrv}/qt-$(zrv_qt_source_version | tr -c 'A-Za-z0-9.+\n' _)-windows-x64-static-$key"
}

# zrv_build_windows_qt SOURCE BUILD PREFIX: configures, builds and installs the patched Qt
# source into PREFIX. What it compiles in is the same whatever the folders, the time, the time
# zone, the locale and the umask: the folders are mapped away by the toolchain file, and the
# time is that of the source's last Debian changelog entry (CMake then leaves the time out of
# the gzip header of the MIME database).
zrv_build_windows_qt() (
    local source=$1 build=$2 prefix=$3
    umask 022
    export TZ=UTC LC_ALL=C
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source/debian/changelog" -STimestamp) || exit 1
    export SOURCE_DATE_EPOCH
    cmake -S "$source" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ZRV_TOOLCHAIN_FILE" $(zrv_host_qt_options) \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${ZRV_QT_OPTIONS[@]}" >"$build.configure.log" 2>&1 ||
        { tail -n 40 "$build.configure.log" >&2; exit 1; }
    cmake --build "$build" --parallel "$(nproc)" >"$build.build.log" 2>&1 ||
        { grep -B2 -A12 -m3 'error' "$build.build.log" >&2; tail -n 20 "$build.build.log" >&2; exit 1; }
    cmake --install "$build" >"$build.install.log" 2>&1 ||
        { tail -n 20 "$build.install.log" >&2; exit 1; }
)

# zrv_report_qt_progress LOG: until it is ended, says on standard error every
# ZRV_QT_PROGRESS_SECONDS (60) seconds how far the Qt build has come, by the last step Ninja
# wrote to LOG ("[n/m]"), so that a CI log is not silent for the many minutes the build takes.
# Started in the background: it is that process, which ends its pause when it is ended.
zrv_report_qt_progress() {
    local pause= step
    trap '[ -z "$pause" ] || kill "$pause" 2>/dev/null; exit 0' TERM
    while :; do
        sleep "${ZRV_QT_PROGRESS_SECONDS:-60}" &
        pause=$!
        wait "$pause"
        step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$1" 2>/dev/null | tail -n 1)
        echo "=== Building Qt for Windows: ${step:-configuring}" >&2
    done
}

# zrv_windows_qt: prints the prefix of the static Windows Qt, building it first if the cache
# has none (a few minutes on many cores, about 20 on two). A lock beside the cache
# entry makes a second run wait for the first instead of deleting its work.
zrv_windows_qt() {
    local prefix
    prefix=$(zrv_windows_qt_prefix)
    mkdir -p "$(dirname "$prefix")" || return 1
    local lock
    exec {lock}>"$prefix.lock" || return 1
    if ! flock -n "$lock"; then
        echo "=== Waiting for another build of Qt for Windows into $prefix" >&2
        flock "$lock" || { exec {lock}>&-; return 1; }
    fi
    zrv_windows_qt_locked "$prefix"
    local status=$?
    exec {lock}>&-
    return $status
}

# zrv_windows_qt_locked PREFIX: prints PREFIX, building Qt into it first unless it is complete.
# Under the lock only.
zrv_windows_qt_locked() {
    local prefix=$1
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        return 0
    fi
    local work=$prefix.work
    rm -rf "$work" "$prefix" && mkdir -p "$work" || return 1
    echo "=== Building Qt for Windows into $prefix" >&2
    zrv_fetch_qt_source "$work" >&2 || return 1
    local source
    source=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
    [ -n "$source" ] || { echo "no Qt source in $work" >&2; return 1; }
    local patch
    for patch in "${ZRV_QT_PATCHES[@]}"; do
        patch -d "$source" -p1 --quiet <"$patch" || { echo "$patch does not apply" >&2; return 1; }
    done
    # As many compilers at once as ZRV_JOBS says, else one a core. The build function runs
    # them by nproc, which takes its count from OMP_NUM_THREADS where that is set: the
    # function's text, which is part of the cache key, stays as it was, and so does the key, as
    # it should, since how many run at once changes no byte of Qt.
    zrv_report_qt_progress "$work/build.build.log" &
    local progress=$! built=0
    OMP_NUM_THREADS=${ZRV_JOBS:-$(nproc)} zrv_build_windows_qt "$source" "$work/build" "$prefix" >&2 ||
        built=$?
    kill "$progress" 2>/dev/null
    wait "$progress" 2>/dev/null
    [ $built -eq 0 ] || return 1
    zrv_collect_qt_licences "$source" "$prefix/licenses" || return 1
    rm -rf "$work"
    touch "$prefix/.complete"
    echo "$prefix"
}
