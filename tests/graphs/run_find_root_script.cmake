# Runs the program headless on the Find Root script in a fresh folder with a copy of the
# fixture, then checks the notebook it saved.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${FIXTURE}" DESTINATION "${WORK}")
get_filename_component(name "${FIXTURE}" NAME)
execute_process(COMMAND ${PROGRAM} --headless --script ${SCRIPT} ${name}
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
if(NOT EXISTS "${WORK}/saved-root.vnb")
  message(FATAL_ERROR "nothing was saved\n${out}\n${err}")
endif()
execute_process(COMMAND ${CHECKER} "${FIXTURE}" "${WORK}/saved-root.vnb" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${err}")
endif()
