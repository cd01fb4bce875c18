# The layering check (cmake -DSRC=<src folder> -DGRAPH=<library graph file> -P check_layers.cmake):
# a file under src/F includes headers only of F and of folders below it, a library links only
# libraries of its own folder or of folders below, and the libraries link without a cycle.
# GRAPH is written at configure time (tests/CMakeLists.txt): QLIBS, and for each library
# LIB_<name>_FOLDER and LIB_<name>_LINKS.

# From the bottom up. Expression trees, numbers and algebra, then the typesetting, the host
# windows and dialogs, the structured editor, the expression encoding, notebooks, the user
# commands on them, graphs, output and the application on top.
set(LAYERS core expr numeric algebra integrals typeset platform editor formats notebook commands graphs
           output app)

include(${GRAPH})
set(problems "")

function(layer_rank folder out)
  list(FIND LAYERS ${folder} rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Every folder under src is in the order.
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SRC} ${SRC}/*)
foreach(folder ${folders})
  if(IS_DIRECTORY ${SRC}/${folder})
    layer_rank(${folder} rank)
    if(rank EQUAL -1)
      string(APPEND problems "src/${folder} is not in the layer order of tools/check_layers.cmake\n")
    endif()
  endif()
endforeach()

# Includes.
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.cpp ${SRC}/*.h)
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder ${source})
  if(folder STREQUAL source)
    continue()  # main.cpp, the program itself
  endif()
  layer_rank(${folder} own)
  file(STRINGS ${SRC}/${source} includes REGEX "^#include \"[a-z_]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
    layer_rank(${target} rank)
    if(rank GREATER own)
      string(APPEND problems "src/${source} includes a header of src/${target}, a higher folder\n")
    endif()
  endforeach()
endforeach()

# Links, each edge downwards.
foreach(lib ${QLIBS})
  layer_rank(${LIB_${lib}_FOLDER} own)
  foreach(dep ${LIB_${lib}_LINKS})
    layer_rank(${LIB_${dep}_FOLDER} rank)
    if(rank GREATER own)
      string(APPEND problems
             "${lib} (src/${LIB_${lib}_FOLDER}) links ${dep} (src/${LIB_${dep}_FOLDER}), a higher folder\n")
    endif()
  endforeach()
endforeach()

# No cycle: libraries whose links are all placed are placed, until none is left; whatever
# remains links in a circle.
set(left ${QLIBS})
set(placed "")
set(progress TRUE)
while(progress)
  set(progress FALSE)
  foreach(lib ${left})
    set(ready TRUE)
    foreach(dep ${LIB_${lib}_LINKS})
      list(FIND placed ${dep} at)
      if(at EQUAL -1 AND NOT dep STREQUAL lib)
        set(ready FALSE)
      endif()
    endforeach()
    if(ready)
      list(APPEND placed ${lib})
      list(REMOVE_ITEM left ${lib})
      set(progress TRUE)
    endif()
  endforeach()
endwhile()
if(left)
  string(REPLACE ";" ", " left "${left}")
  string(APPEND problems "these libraries link in a cycle (or link one that does): ${left}\n")
endif()

if(problems)
  message(FATAL_ERROR "Layering:\n${problems}")
endif()
list(LENGTH QLIBS n)
message(STATUS "Layering: ${n} libraries, includes and links go downwards, no cycle")
