# The manual page renders (its table through tbl) with every groff warning
# on and prints none.
execute_process(COMMAND ${GROFF} -ww -z -t -man -Tutf8 ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff: ${warnings}")
endif()
