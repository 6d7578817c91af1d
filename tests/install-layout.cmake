# Installs the build into a scratch prefix and checks that every installed file is in place.
# Run as: cmake -DBUILD=... -DPREFIX=... -DAPP_ID=... -P install-layout.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
foreach(path bin/zrv bin/zrv-check share/applications/${APP_ID}.desktop
             share/metainfo/${APP_ID}.metainfo.xml
             share/icons/hicolor/32x32/apps/zrv.png
             share/man/man1/zrv.1.gz share/man/man1/zrv-check.1.gz
             share/doc/zrv/copyright share/doc/zrv/changelog.gz
             share/doc/zrv/examples/countries.txt)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
