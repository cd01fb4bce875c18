# Turns a 3-D graph by a drag in the running program, saves it, and opens the saved notebook in a
# second run: the turned graph must differ from the first picture and look the same after
# reopening (the turn is stored in the notebook).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${FIXTURE}" DESTINATION "${WORK}")
get_filename_component(name "${FIXTURE}" NAME)
execute_process(COMMAND ${PROGRAM} --headless --script ${SCRIPT} ${name}
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/turned.vnb")
  message(FATAL_ERROR "turning failed (${rc})\n${out}\n${err}")
endif()
execute_process(COMMAND ${PROGRAM} --headless --script ${REOPEN} turned.vnb
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "reopening failed (${rc})\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/before.png" "${WORK}/graph-dump.png" RESULT_VARIABLE same)
if(same EQUAL 0)
  message(FATAL_ERROR "the drag did not turn the graph")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/graph-dump.png" "${WORK}/reopened.png" RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the reopened notebook shows the graph otherwise than after the turn")
endif()
