# Runs one part of a Qt Test program: cmake -DEXE=<program> -DPART=<i>
# -DPARTS=<n> -P RunTestPart.cmake
#
# The program lists its cases (-datatags: one line per test function, or per
# data row of a data-driven one); part i of n runs every n-th case from the
# i-th, so the rows of one long data-driven function spread over the parts.
# Each part is a run of its own: initTestCase and cleanupTestCase run in every
# part. Output and exit status are the program's.
if(NOT EXE OR NOT PART OR NOT PARTS)
  message(FATAL_ERROR "RunTestPart: EXE, PART and PARTS are required")
endif()
execute_process(COMMAND "${EXE}" -datatags
                OUTPUT_VARIABLE listing ERROR_VARIABLE listingErrors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "RunTestPart: ${EXE} -datatags failed (${rc}):\n${listing}${listingErrors}")
endif()
if(listing MATCHES "[][;\\\\]")
  # A CMake list cannot carry these characters safely.
  message(FATAL_ERROR "RunTestPart: a case name of ${EXE} holds ';', '\\\\' or a bracket; "
                      "rename the data row or run the program in one part")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(cases "")
foreach(line IN LISTS lines)
  # "<Class> <function>" or "<Class> <function> <data tag>"
  if(line MATCHES "^[^ ]+ ([^ ]+) (.+)$")
    list(APPEND cases "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  elseif(line MATCHES "^[^ ]+ ([^ ]+)$")
    list(APPEND cases "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(LENGTH cases count)
if(count EQUAL 0)
  message(FATAL_ERROR "RunTestPart: ${EXE} listed no cases:\n${listing}")
endif()
set(mine "")
math(EXPR index "${PART} - 1")
while(index LESS count)
  list(GET cases ${index} one)
  list(APPEND mine "${one}")
  math(EXPR index "${index} + ${PARTS}")
endwhile()
if(NOT mine)
  message(STATUS "RunTestPart: part ${PART} of ${PARTS} has no case (${count} in all)")
  return()
endif()
execute_process(COMMAND "${EXE}" ${mine} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "RunTestPart: ${EXE} part ${PART} of ${PARTS} failed (${rc})")
endif()
