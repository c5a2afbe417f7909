# The manual page renders with every groff warning on and prints none.
execute_process(COMMAND ${GROFF} -ww -z -man -Tutf8 ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff: ${warnings}")
endif()
