# Makes a ZIP package with cpack and checks that it holds exactly FILES
# (names separated by commas, in sorted order), in a folder of the
# package's name.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake -G ZIP -B ${WORK}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/${NAME}.zip)
    message(FATAL_ERROR "cpack -G ZIP made no ${NAME}.zip")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${WORK}/${NAME}.zip OUTPUT_VARIABLE listing)
string(REPLACE "\n" ";" listing "${listing}")
list(SORT listing)
if(listing MATCHES "^${NAME}/;")
    list(REMOVE_AT listing 0)
endif()
string(REPLACE "," ";" expected "${FILES}")
list(TRANSFORM expected PREPEND ${NAME}/)
if(NOT listing STREQUAL expected)
    message(FATAL_ERROR "the ZIP holds: ${listing}")
endif()
