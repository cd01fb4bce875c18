# Runs the program on a script and checks its exit code and that its output holds a text.
execute_process(COMMAND ${PROGRAM} --headless --script ${SCRIPT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL EXPECTED_RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECTED_RC}\n${out}\n${err}")
endif()
string(FIND "${out}${err}" "${EXPECTED_TEXT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "output lacks \"${EXPECTED_TEXT}\"\n${out}\n${err}")
endif()
