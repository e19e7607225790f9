# Runs PROGRAM with ARGS under MPIEXEC with NP processes: it must end within TIMEOUT seconds
# with a non-zero status and print MESSAGE.
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${MPIEXEC} -n ${NP} ${flags} ${PROGRAM} ${args}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${TIMEOUT})
if(status MATCHES "timeout")
  message(FATAL_ERROR "no end within ${TIMEOUT} s (hang)\n${out}${err}")
elseif(status EQUAL 0)
  message(FATAL_ERROR "ended with status 0\n${out}${err}")
elseif(NOT "${out}${err}" MATCHES "${MESSAGE}")
  message(FATAL_ERROR "status ${status} without \"${MESSAGE}\"\n${out}${err}")
endif()
message(STATUS "status ${status}: ${MESSAGE}")
