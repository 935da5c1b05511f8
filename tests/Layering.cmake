# The layers below the windows: no file includes the program logic or the windows from
# below, and none but the windows includes Qt.
file(GLOB_RECURSE low_files ${SRC}/core/* ${SRC}/data/* ${SRC}/catalogue/* ${SRC}/platform/*
     ${SRC}/engine/*)
file(GLOB_RECURSE below_ui_files ${SRC}/core/* ${SRC}/data/* ${SRC}/catalogue/*
     ${SRC}/platform/* ${SRC}/engine/* ${SRC}/report/* ${SRC}/preview/* ${SRC}/app/*)
set(faults "")
foreach(f IN LISTS low_files)
  file(STRINGS ${f} lines REGEX "^#include \"(app|ui)/")
  foreach(l IN LISTS lines)
    string(APPEND faults "${f}: ${l}\n")
  endforeach()
endforeach()
foreach(f IN LISTS below_ui_files)
  file(STRINGS ${f} lines REGEX "^#include <Q")
  foreach(l IN LISTS lines)
    string(APPEND faults "${f}: ${l}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes across the layers:\n${faults}")
endif()
