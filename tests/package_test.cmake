# Makes the Debian package, unpacks it into WORK and converts the shipped
# example with the varlex it holds.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake -G DEB -B ${WORK}
                RESULT_VARIABLE status OUTPUT_QUIET)
file(GLOB package ${WORK}/varlex_*.deb)
if(NOT status EQUAL 0 OR NOT package)
    message(FATAL_ERROR "cpack -G DEB made no package")
endif()
execute_process(COMMAND ${DPKG_DEB} -x ${package} ${WORK}/root RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/root/usr/share/man/man1/varlex.1)
    message(FATAL_ERROR "the package does not unpack with its manual page")
endif()
execute_process(COMMAND ${WORK}/root/usr/bin/varlex ${SOURCE}/examples/notes.txt ${WORK}/notes.92t
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "the packaged varlex failed on the example: ${status}\n${err}")
endif()
