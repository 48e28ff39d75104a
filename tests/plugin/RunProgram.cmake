# Runs a program and checks its exit status and what it printed.
#   PROGRAM, ARGS (a ;-list), EXPECT_FAILURE (ON/OFF), EXPECT (a regular expression),
#   WORKDIR (optional: the folder to run it in)
if(NOT WORKDIR)
  set(WORKDIR .)
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS} WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT_FAILURE AND code EQUAL 0)
  message(FATAL_ERROR "expected a failure, got success:\n${out}${err}")
elseif(NOT EXPECT_FAILURE AND NOT code EQUAL 0)
  message(FATAL_ERROR "expected success, got ${code}:\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "output does not match '${EXPECT}':\n${out}${err}")
endif()
