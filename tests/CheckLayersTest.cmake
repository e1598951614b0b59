# The table of layers catches what it is there for -- an include of a folder a layer may not use,
# a Qt header in a Qt-free folder, a folder without a row -- each planted in a small tree of
# folders, while a tree that keeps to the table passes. Run as a script:
#   cmake -DCHECK=<CheckLayers.cmake> -DWORK=<a scratch folder> -P CheckLayersTest.cmake

set(failures "")

# A tree in WORK/name: every folder of the table with one file, then the planted files
# ("folder/File.cpp=the line it includes").
function(plant name)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(folder platform core io format output search exchange state cli ui)
    file(WRITE ${root}/${folder}/Plain.h "#pragma once\n#include <string>\n")
  endforeach()
  file(WRITE ${root}/output/Bibliography.cpp "#include \"io/OutputFile.h\"\n#include \"format/Style.h\"\n")
  file(WRITE ${root}/exchange/Export.cpp "#include \"io/OutputFile.h\"\n#include \"core/Record.h\"\n")
  file(WRITE ${root}/ui/Frame.cpp "#include <QMainWindow>\n#include \"state/State.h\"\n")
  foreach(planted IN LISTS ARGN)
    string(FIND "${planted}" "=" at)
    string(SUBSTRING "${planted}" 0 ${at} path)
    math(EXPR after "${at} + 1")
    string(SUBSTRING "${planted}" ${after} -1 include)
    file(APPEND ${root}/${path} "#include ${include}\n")
  endforeach()
endfunction()

# Runs the check on WORK/name: `expect` is "clean" or a text its message must hold.
function(expect name expect)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK}/${name} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(expect STREQUAL "clean")
    if(NOT result EQUAL 0)
      set(failures "${failures}\n${name}: refused a tree that keeps the table:\n${said}" PARENT_SCOPE)
    endif()
  elseif(result EQUAL 0)
    set(failures "${failures}\n${name}: passed, but should have been refused" PARENT_SCOPE)
  else()
    string(FIND "${said}" "${expect}" found)
    if(found EQUAL -1)
      set(failures "${failures}\n${name}: refused without saying '${expect}':\n${said}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

plant(clean)
expect(clean clean)

plant(exchange-above-output "exchange/Export.cpp=\"output/BibliographyRun.h\"")
expect(exchange-above-output "exchange/Export.cpp: #include \"output/BibliographyRun.h\"")

plant(format-uses-output "format/Plain.h=\"output/OutputState.h\"")
expect(format-uses-output "format/Plain.h: #include \"output/OutputState.h\"")

plant(search-uses-exchange "search/Plain.h=<exchange/MedlineText.h>")
expect(search-uses-exchange "search/ may include only from")

plant(core-reaches-up "core/Plain.h=\"io/NumberFile.h\"")
expect(core-reaches-up "core/Plain.h")

plant(qt-in-logic "output/Bibliography.cpp=<QString>")
expect(qt-in-logic "output/ is Qt-free")

plant(qt-in-cli "cli/Plain.h=<QtCore/qstring.h>")
expect(qt-in-cli "cli/ is Qt-free")

plant(logic-uses-ui "state/Plain.h=\"ui/TMyMDIFrame.h\"")
expect(logic-uses-ui "state/Plain.h")

plant(folder-without-a-row)
file(WRITE ${WORK}/folder-without-a-row/gadgets/Gadget.h "#pragma once\n")
expect(folder-without-a-row "gadgets/: a folder with no row")

if(failures)
  message(FATAL_ERROR "The table of layers missed:${failures}")
endif()
message(STATUS "the table of layers refuses every planted include")
