# The Windows release: the folder ZRV, which players put into the simulator's folder, zipped as
# zrv-<version>-windows-x64.zip. It holds the programs (self-contained, stripped), a read-me,
# ZRV's licence, Qt's licences with where Qt's source comes from, and the licences of libzip and
# zlib, which zrv-check.exe links statically. No catalogue: the demo's
# sight files are stand-ins.
#
# ZRV_QT_LICENCES names the folder with Qt's licence texts and SOURCE, the note on its source;
# scripts/windows puts it beside the Qt it builds. The zip is made by zip-release.sh so that the
# same files give the same bytes (CMake's own zip records the owner and the folder's order).
set(ZRV_QT_LICENCES "${QT6_INSTALL_PREFIX}/licenses" CACHE PATH
    "Qt's licence texts and the note on where its source comes from")

# libzip's licence lies beside the libzip built for Windows (scripts/lib/windows-libzip.sh);
# zlib's is Debian's copyright file of the zlib for Windows it is built on.
set(ZRV_LIBZIP_LICENCE "${ZRV_LIBZIP_PREFIX}/licenses/libzip-LICENSE.txt")
set(ZRV_ZLIB_LICENCE /usr/share/doc/libz-mingw-w64-dev/copyright)

set(release_programs zrv zrv-check)

set(release_stage ${CMAKE_BINARY_DIR}/release)
set(release_zip ${CMAKE_BINARY_DIR}/zrv-${PROJECT_VERSION}-windows-x64.zip)
# Windows' Notepad wants CR LF.
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/README.txt.in
               ${CMAKE_BINARY_DIR}/release-README.txt @ONLY NEWLINE_STYLE CRLF)

# The release's time is read when it is built, not when it is configured: the linker writes it
# into each program's header, zip-release.sh into each entry, so each of those steps depends on
# it. The file changes only when the time does.
set(release_time ${CMAKE_BINARY_DIR}/release-time.txt)
add_custom_target(zrv_release_time
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/release-time.sh ${release_time}
    BYPRODUCTS ${release_time}
    VERBATIM)
foreach(program IN LISTS release_programs)
    add_dependencies(${program} zrv_release_time)
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${release_time})
endforeach()

set(stage_programs)
foreach(program IN LISTS release_programs)
    list(APPEND stage_programs
         COMMAND ${CMAKE_STRIP} -o ${release_stage}/ZRV/${program}.exe $<TARGET_FILE:${program}>)
endforeach()

add_custom_command(
    OUTPUT ${release_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${release_stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${release_stage}/ZRV
    ${stage_programs}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/release-README.txt
            ${release_stage}/ZRV/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${release_stage}/ZRV/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ZRV_QT_LICENCES} ${release_stage}/ZRV/Qt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${release_stage}/ZRV/libzip
    COMMAND ${CMAKE_COMMAND} -E copy ${ZRV_LIBZIP_LICENCE} ${release_stage}/ZRV/libzip/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${ZRV_ZLIB_LICENCE} ${release_stage}/ZRV/libzip/zlib-copyright.txt
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/zip-release.sh ${release_stage} ${release_zip}
    DEPENDS ${release_programs} ${release_time} ${CMAKE_BINARY_DIR}/release-README.txt
            ${PROJECT_SOURCE_DIR}/LICENSE ${ZRV_QT_LICENCES}/SOURCE ${ZRV_LIBZIP_LICENCE}
            ${ZRV_ZLIB_LICENCE}
            ${CMAKE_CURRENT_LIST_DIR}/zip-release.sh
    COMMENT "Making ${release_zip}"
    VERBATIM)
add_custom_target(windows_release ALL DEPENDS ${release_zip})
