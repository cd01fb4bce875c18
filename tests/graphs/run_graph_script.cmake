# Runs the program headless on a script in a fresh folder: it opens a copy of the fixture,
# waits for idle imaging, dumps the window and saves the notebook under another name. Then the
# dump is checked by plain geometry and the saved file must hold the fixture's bytes.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${FIXTURE}" DESTINATION "${WORK}")
get_filename_component(name "${FIXTURE}" NAME)
execute_process(COMMAND ${PROGRAM} --headless --script ${SCRIPT} ${name}
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ${CHECKER} "${WORK}/graph-dump.png" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the dump does not show the graph: ${err}")
endif()
file(READ "${FIXTURE}" expected)
file(READ "${WORK}/saved-graph.vnb" saved)
if(NOT saved STREQUAL expected)
  message(FATAL_ERROR "Save As changed the notebook:\n${saved}")
endif()
