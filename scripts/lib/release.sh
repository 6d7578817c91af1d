# What makes a release the same wherever it is built, and where releases are published.
# Sourced, not run.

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
