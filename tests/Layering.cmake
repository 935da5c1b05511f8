# The layers' order, as the code keeps it: each layer includes only itself and the layers below
# it, and none but the windows includes Qt. Run with -DSRC=<the sources' folder>.
#
#   platform
#   core       above platform
#   data       above core
#   engine     above platform
#   report     above engine          preview  above engine
#   catalogue  above data
#   app        above catalogue and report
#   ui, fixture on top
cmake_minimum_required(VERSION 3.20)
set(below_platform "")
set(below_core platform)
set(below_data core platform)
set(below_engine platform)
set(below_report engine platform)
set(below_preview engine platform)
set(below_catalogue data core platform)
set(below_app catalogue report data core engine platform)
set(below_ui app catalogue report preview data core engine platform)
set(below_fixture data core platform)
set(layers platform core data engine report preview catalogue app ui fixture)

set(faults "")
foreach(layer IN LISTS layers)
  set(allowed ${layer} ${below_${layer}})
  file(GLOB_RECURSE files ${SRC}/${layer}/*)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(l IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*" "\\1" target "${l}")
      if(target IN_LIST layers AND NOT target IN_LIST allowed)
        string(APPEND faults "${f}: ${l} (${layer} may include ${allowed})\n")
      endif()
    endforeach()
    # The engine context is handed down; the process's one is a shortcut for tests only.
    file(STRINGS ${f} shortcuts REGEX "ProcessContext|[^A-Za-z_]Engine\\(\\)|VlmDef\\(\\)")
    foreach(l IN LISTS shortcuts)
      string(APPEND faults "${f}: ${l} (the process's engine context is the tests' shortcut)\n")
    endforeach()
    if(NOT layer STREQUAL "ui")
      file(STRINGS ${f} qt REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
      foreach(l IN LISTS qt)
        string(APPEND faults "${f}: ${l} (only ui includes Qt)\n")
      endforeach()
    endif()
  endforeach()
endforeach()
# A folder that is no layer would escape the rules.
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SRC} ${SRC}/*)
foreach(d IN LISTS folders)
  if(IS_DIRECTORY ${SRC}/${d} AND NOT d IN_LIST layers)
    string(APPEND faults "${SRC}/${d}: a folder that is no layer\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "includes across the layers:\n${faults}")
endif()
