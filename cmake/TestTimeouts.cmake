# zrv_require_test_timeouts(): every test of the calling folder has a TIMEOUT of its own,
# fitted to what it runs, so that a fault that makes it loop ends in a failure within minutes
# instead of CTest's default of 25.
function(zrv_require_test_timeouts)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT timeout)
        if(NOT timeout)
            message(FATAL_ERROR "The test ${test} has no TIMEOUT: give it one that fits it")
        endif()
    endforeach()
endfunction()
