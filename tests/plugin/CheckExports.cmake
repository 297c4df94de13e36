# Fails unless every given plug-in binary exports exactly the entry points of its format and nothing
# else. Called by ctest: cmake -DNM=... -DBINARY=... -DEXPECTED="a;b" -P CheckExports.cmake
execute_process(COMMAND "${NM}" -D --defined-only "${BINARY}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${BINARY}")
endif()

string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" symbol "${line}")
    list(APPEND exported "${symbol}")
endforeach()
list(SORT exported)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${BINARY} exports [${exported}], expected [${expected}]")
endif()
message(STATUS "${BINARY}: exports ${exported}")
