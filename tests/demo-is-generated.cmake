# The committed demo catalogue must be exactly what its generator makes.
# Run as: cmake -DGENERATOR=... -DDEMO=... -DOUT=... -P demo-is-generated.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
    message(FATAL_ERROR "the demo generator failed: ${generated}")
endif()
execute_process(COMMAND diff -r ${OUT} ${DEMO} RESULT_VARIABLE differs OUTPUT_VARIABLE report)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "demo/ differs from the generator's output; regenerate it with\n"
                        "  ${GENERATOR} demo\n${report}")
endif()
