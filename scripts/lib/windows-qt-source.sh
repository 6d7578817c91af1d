# Debian's qt6-base source, fetched without touching the machine's apt configuration, and
# the licences a release of a static Qt carries. Sourced by windows-qt.sh, not run.

# zrv_qt_source_version: the version of Debian's qt6-base the host Qt comes from; the Windows
# Qt is built from the same source so that the host's moc and rcc fit it.
zrv_qt_source_version() {
    dpkg-query -W -f='${source:Version}' qt6-base-dev
}

# zrv_qt_source_list ETC DIR: a source list in DIR for apt-get source: every archive of the
# machine's lists in ETC (/etc/apt), its deb entries as deb-src, whatever the mirror's address.
# An archive that publishes no sources is skipped by apt with a notice.
zrv_qt_source_list() {
    local etc=$1 apt=$2 file
    mkdir -p "$apt/sources.list.d" && : >"$apt/sources.list" || return 1
    for file in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n 's/^[[:space:]]*deb\(-src\)\?[[:space:]]\+/deb-src /p' "$file" >>"$apt/sources.list" || return 1
    done
    for file in "$etc"/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:/ {
                 sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file" \
            >"$apt/sources.list.d/$(basename "$file")" || return 1
    done
}

# zrv_fetch_debian_source DIR SOURCE=VERSION: unpacks that Debian source package into DIR with
# apt-get source, from the archives and suites the machine's apt already uses, through a
# private source list and private state: the machine's apt configuration stays as it is.
zrv_fetch_debian_source() {
    local dir=$1 wanted=$2 apt=$1/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" &&
        zrv_qt_source_list /etc/apt "$apt" || return 1
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list"
                   -o "Dir::Etc::SourceParts=$apt/sources.list.d"
                   -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                   -o APT::Sandbox::User=root)
    apt-get "${options[@]}" -qq update &&
        (cd "$dir" && apt-get "${options[@]}" -qq source "$wanted")
}

# zrv_fetch_qt_source DIR: unpacks Debian's qt6-base source, the host Qt's, into DIR.
zrv_fetch_qt_source() {
    zrv_fetch_debian_source "$1" "qt6-base=$(zrv_qt_source_version)"
}

# zrv_collect_qt_licences SOURCE DIR: Qt's licence, those of the third-party code it bundles,
# and where the source comes from, for the release to carry.
zrv_collect_qt_licences() {
    local source=$1 dir=$2 attribution name file
    mkdir -p "$dir/3rdparty" &&
        cp "$source/LICENSES/LGPL-3.0-only.txt" "$dir/LGPL-3.0.txt" &&
        cp "$source/LICENSES/GPL-3.0-only.txt" "$dir/GPL-3.0.txt" || return 1
    for attribution in "$source"/src/3rdparty/*/qt_attribution.json; do
        name=$(basename "$(dirname "$attribution")")
        # Code for other platforms or for parts of Qt left out here.
        case $name in android | gradle | wasm | xcb | libpsl | md4c | VulkanMemoryAllocator) continue ;; esac
        # "LicenseFile": "NAME" or "LicenseFiles": ["NAME", ...], as libjpeg names its two.
        for file in $(tr -d '\n' <"$attribution" |
                          grep -o '"LicenseFiles\?" *: *\(\[[^]]*\]\|"[^"]*"\)' |
                          sed 's/^"LicenseFiles\?" *: *//' | grep -o '"[^"]*"' | tr -d '"'); do
            cp "$(dirname "$attribution")/$file" "$dir/3rdparty/$name-$(echo "${file%.*}" | tr / -).txt" || return 1
        done
    done
    # The changes made to that source, which the LGPL asks to be told.
    mkdir -p "$dir/patches" && cp "${ZRV_QT_PATCHES[@]}" "$dir/patches/" || return 1
    {
        echo "qt6-base $(zrv_qt_source_version), Debian's source package"
        echo "(apt-get source qt6-base=$(zrv_qt_source_version)), with the changes in patches/."
    } >"$dir/SOURCE"
}
