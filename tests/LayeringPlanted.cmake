# Shows that Layering.cmake fails on a planted include: a copy of the sources, one include
# that breaks the order planted at a time, each refused and named.
# Run with -DSRC=<the sources' folder> -DSCRATCH=<a folder to copy them to>.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${SCRATCH})
file(COPY ${SRC}/ DESTINATION ${SCRATCH})
# The file to plant in, and the line planted.
set(cases
    "engine/Canvas.h|#include \"data/DataModule.h\""
    "core/SystemDef.h|#include \"data/IBError.h\""
    "data/IBError.h|#include \"engine/Canvas.h\""
    "report/Vellomar.h|#include \"preview/ShowPreview.h\""
    "platform/Cp932.h|#include \"core/SystemDef.h\""
    "app/Form1.h|#include \"ui/MainWindow.h\""
    "engine/Canvas.h|#include <QImage>"
    "engine/PageRenderer.cpp|static auto& shortcut = ProcessContext()"
    "report/Vellomar.cpp|static auto& shortcut = engine::VlmDef()")
set(failures "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  file(READ ${SCRATCH}/${file} original)
  file(WRITE ${SCRATCH}/${file} "${line}\n${original}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${SCRATCH} -P ${CMAKE_CURRENT_LIST_DIR}/Layering.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(WRITE ${SCRATCH}/${file} "${original}")
  if(result EQUAL 0)
    string(APPEND failures "${file}: '${line}' passed\n")
  elseif(NOT err MATCHES "${file}")
    string(APPEND failures "${file}: '${line}' refused without naming the file:\n${err}\n")
  endif()
endforeach()
# The copy as it was passes.
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${SCRATCH} -P ${CMAKE_CURRENT_LIST_DIR}/Layering.cmake
                RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  string(APPEND failures "the unplanted copy failed:\n${err}\n")
endif()
file(REMOVE_RECURSE ${SCRATCH})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
