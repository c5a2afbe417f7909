# Makes the Debian package, unpacks it into WORK, checks what it ships and
# converts the shipped example with the varlex it holds.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake -G DEB -B ${WORK}
                RESULT_VARIABLE status OUTPUT_QUIET)
file(GLOB package ${WORK}/varlex_*.deb)
if(NOT status EQUAL 0 OR NOT package)
    message(FATAL_ERROR "cpack -G DEB made no package")
endif()
execute_process(COMMAND ${DPKG_DEB} -x ${package} ${WORK}/root RESULT_VARIABLE status)
foreach(shipped man/man1/varlex.1.gz doc/varlex/copyright doc/varlex/changelog.gz
                doc/varlex/LICENSE)
    if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/root/usr/share/${shipped})
        message(FATAL_ERROR "the package does not unpack with ${shipped}")
    endif()
endforeach()
# Debian's checker, where the build links the C library dynamically as
# Debian wants: no error.
if(LINTIAN)
    execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${package}
                    OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(report MATCHES "(^|\n)E: ")
        message(FATAL_ERROR "lintian reports errors:\n${report}")
    endif()
    message(STATUS "lintian:\n${report}")
endif()
execute_process(COMMAND ${WORK}/root/usr/bin/varlex ${SOURCE}/examples/notes.txt ${WORK}/notes.92t
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "the packaged varlex failed on the example: ${status}\n${err}")
endif()
if(NOT EXISTS ${WORK}/root/usr/share/bash-completion/completions/varlex)
    message(FATAL_ERROR "the package holds no bash completion")
endif()
