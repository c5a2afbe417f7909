# Installs the build into PREFIX and converts the shipped example with the
# installed varlex, back and forth.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()
foreach(installed bin/varlex share/man/man1/varlex.1.gz share/doc/varlex/LICENSE
                  share/doc/varlex/copyright share/bash-completion/completions/varlex)
    if(NOT EXISTS ${PREFIX}/${installed})
        message(FATAL_ERROR "${installed} is not installed")
    endif()
endforeach()

execute_process(COMMAND ${PREFIX}/bin/varlex ${SOURCE}/examples/notes.txt ${PREFIX}/notes.92t /w
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "TI-92 Text Variable is [0-9]+ bytes")
    message(FATAL_ERROR "the installed varlex failed on the example: ${status}\n${out}${err}")
endif()
execute_process(COMMAND ${PREFIX}/bin/varlex ${PREFIX}/notes.92t ${PREFIX}/notes.txt
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
# "Notes for the calculator" and CR LF, in hex: the first line as it went in.
file(READ ${PREFIX}/notes.txt text HEX)
string(FIND "${text}" "4e6f74657320666f72207468652063616c63756c61746f720d0a" at)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT at EQUAL 0)
    message(FATAL_ERROR "the example does not convert back: ${status}\n${err}")
endif()
