# Makes the Debian package of a build with cpack, unpacks it and checks that every file lands
# where the freedesktop conventions put it and that the package depends on the Qt 6 libraries
# and on the fonts the window is laid out for and recommends Qt's Wayland plugin; then lintian,
# Debian's package checker, must find neither an error nor a warning in it.
# The demo catalogue must be in its examples, exactly as demo/ holds it.
# Run as: cmake -DCPACK=... -DBUILD=... -DOUT=... -DAPP_ID=... -DVERSION=... -DFONT_PACKAGE=...
#         -DDEMO=... -DLINTIAN=... [-DAPPSTREAMCLI=...] -P package-layout.cmake

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed (${result}):\n${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "${text}")
endfunction()

file(REMOVE_RECURSE ${OUT})
# In the locale scripts/package gives it, whatever the test's: in the C locale CPack's archive
# library cannot read the demo catalogue's names past ASCII.
run(${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake
    -B ${OUT}/packages)

run(dpkg --print-architecture)
string(STRIP "${output}" arch)
set(deb ${OUT}/packages/zrv_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
    file(GLOB made ${OUT}/packages/*.deb)
    fail("cpack made no zrv_${VERSION}_${arch}.deb, but: ${made}")
endif()

set(root ${OUT}/root)
run(dpkg-deb -x ${deb} ${root})

set(expected
    usr/bin/zrv
    usr/bin/zrv-check
    usr/share/applications/${APP_ID}.desktop
    usr/share/metainfo/${APP_ID}.metainfo.xml
    usr/share/doc/zrv/copyright
    usr/share/doc/zrv/changelog.gz
    usr/share/man/man1/zrv.1.gz
    usr/share/man/man1/zrv-check.1.gz)
foreach(path ${expected})
    if(NOT EXISTS ${root}/${path})
        fail("not in the package: /${path}")
    endif()
endforeach()

# The demo catalogue, file for file and byte for byte, and nothing else among the examples; a
# player copies the folder and starts ZRV in the copy.
set(examples ${root}/usr/share/doc/zrv/examples)
if(NOT IS_DIRECTORY ${examples})
    fail("not in the package: /usr/share/doc/zrv/examples/, the demo catalogue")
endif()
execute_process(COMMAND diff -r ${DEMO} ${examples} RESULT_VARIABLE differs
                OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT differs EQUAL 0)
    fail("/usr/share/doc/zrv/examples/ is not the demo catalogue of ${DEMO}:\n${report}")
endif()

# Nothing may land outside the folders a package for /usr owns.
file(GLOB_RECURSE packaged RELATIVE ${root} ${root}/*)
foreach(path ${packaged})
    if(NOT path MATCHES "^usr/(bin|share/(applications|metainfo|icons/hicolor|man/man[1-9]|doc/zrv))/")
        fail("packaged where it does not belong: /${path}")
    endif()
endforeach()

# The desktop entry must name the program and the icon the package installs.
file(STRINGS ${root}/usr/share/applications/${APP_ID}.desktop entry)
list(FILTER entry INCLUDE REGEX "^(Exec|Icon)=")
foreach(line ${entry})
    if(line MATCHES "^Exec=([^ ]+)")
        if(NOT EXISTS ${root}/usr/bin/${CMAKE_MATCH_1})
            fail("the desktop entry starts ${CMAKE_MATCH_1}, which is not in /usr/bin")
        endif()
    elseif(line MATCHES "^Icon=(.+)$")
        set(icon ${CMAKE_MATCH_1})
    endif()
endforeach()
if(NOT icon)
    fail("the desktop entry names no icon")
endif()
if(NOT EXISTS ${root}/usr/share/icons/hicolor/32x32/apps/${icon}.png)
    fail("the desktop entry's icon ${icon} is not /usr/share/icons/hicolor/32x32/apps/${icon}.png")
endif()
# Started from a menu, ZRV would look for its catalogue in the home folder and fail.
file(STRINGS ${root}/usr/share/applications/${APP_ID}.desktop hidden REGEX "^NoDisplay=true$")
if(NOT hidden)
    fail("the desktop entry is shown in menus, which start ZRV where it finds no catalogue")
endif()

# The metadata together with the desktop entry it launches, as software centres read them.
if(APPSTREAMCLI)
    run(${APPSTREAMCLI} validate-tree --no-net ${root})
endif()

# The changelog's newest entry is this version.
run(gzip -dc ${root}/usr/share/doc/zrv/changelog.gz)
if(NOT output MATCHES "^zrv \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    fail("the changelog's newest entry is '${CMAKE_MATCH_1}', not version ${VERSION}")
endif()

# The metadata must launch that desktop entry and describe this version.
file(READ ${root}/usr/share/metainfo/${APP_ID}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<id>${APP_ID}</id>")
    fail("the metadata's component id is not ${APP_ID}")
endif()
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>")
    fail("the metadata does not launch ${APP_ID}.desktop")
endif()
if(NOT metainfo MATCHES "<release version=\"([^\"]+)\"" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    fail("the metadata's newest release is '${CMAKE_MATCH_1}', not version ${VERSION}")
endif()

run(dpkg-deb --field ${deb} Package Version Architecture Depends Recommends)
foreach(field "Package: zrv" "Version: ${VERSION}" "Architecture: ${arch}"
              "Recommends: qt6-wayland")
    string(FIND "${output}" "${field}\n" at)
    if(at EQUAL -1)
        fail("the control file lacks \"${field}\":\n${output}")
    endif()
endforeach()
if(NOT output MATCHES "\nDepends: ([^\n]+)")
    fail("the package has no dependencies:\n${output}")
endif()
set(depends "${CMAKE_MATCH_1}")
# libzip4: zrv-check reads a pack's zip archive with it.
foreach(library libqt6core6 libqt6gui6 libqt6widgets6 libzip4 ${FONT_PACKAGE})
    if(NOT depends MATCHES "(^|, )${library}(t64)?([ ,(]|$)")
        fail("the package does not depend on ${library}: ${depends}")
    endif()
endforeach()

# Every error and warning lintian knows of fails the test; its informational tags do not.
if(NOT LINTIAN)
    fail("lintian is not installed (scripts/test installs it with the package's other tools)")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${deb}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    fail("lintian finds fault with the package (${result}):\n${output}${errors}")
endif()
