# Runs make_example into the build tree and compares its output with the
# committed demo.out byte for byte.
execute_process(COMMAND ${MAKE_EXAMPLE} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_example failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${REF} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${OUT} differs from the committed ${REF}; if the change is intended, "
                      "regenerate it with: make_example ${REF}")
endif()
