# Runs the program on a script and checks its exit code and that its output holds a text.
set(ARGS "--headless|--script|${SCRIPT}")
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)
