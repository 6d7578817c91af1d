# A Debian package made by CPack from the install rules: `cpack` in a build folder writes
# zrv_<version>_<arch>.deb. Its library dependencies are worked out by dpkg-shlibdeps
# (dpkg-dev), which CPack runs on every installed program.

set(ZRV_HOMEPAGE https://github.com/zrv-gunsight/zrv)
set(ZRV_PACKAGE_MAINTAINER "ZRV developers <zrv-gunsight@users.noreply.github.com>"
    CACHE STRING "The Maintainer line of the Debian package")

install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The demo catalogue, to try ZRV on in a scratch simulator folder before a real pack is at hand:
# demo/ as tools/demo-catalogue makes it (the test demo_is_generated holds the two alike).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zrv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZRV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gunsight installer for European Air War")
# Debian's long description: lines under 80 characters, a lone "." line between paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "European Air War takes its gunsight from the file gunsight.spt in its own"
    "folder. ZRV keeps a catalogue of gunsights (air forces, their fighters, the"
    "sight each fighter used in each year, and a preview picture of every sight)"
    "and installs the one chosen by copying its file over gunsight.spt. The new"
    "file is checked, synced to the disk and read back before it replaces the"
    "old one in one step, so a failed installation, a full disk included, leaves"
    "the old gunsight byte for byte as it was and no other file beside it."
    ""
    "ZRV runs natively beside a simulator running under Wine. It is started from"
    "its catalogue folder inside the simulator's folder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts the window is laid out for; without them its first caption is cut off. CPack adds
# the library dependencies dpkg-shlibdeps finds: Qt's, and libzip's for zrv-check.
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${ZRV_WINDOW_FONT_PACKAGE})
# Qt's Wayland plugin: without it, on a Wayland desktop ZRV runs through XWayland, as an X11
# program.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# Not "games": Debian keeps that for the games themselves, installed in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZRV_HOMEPAGE})

include(CPack)
set(ZRV_PACKAGING ON)
