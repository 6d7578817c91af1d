# Configuring, building and testing the project in a build folder. Sourced, not run.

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

# zrv_build_program DIR: configures DIR as zrv_configure does (with no CMake arguments, as
# scripts/run builds) and builds the program with all that `cmake --install` copies: the
# checker, the icon made from its source, the gzipped manual pages. The tests, benchmarks and
# tools of the same folder wait for zrv_build.
zrv_build_program() {
    zrv_configure "$1" &&
        cmake --build "$1" --parallel "${ZRV_JOBS:-$(nproc)}" --target zrv_install_files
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
