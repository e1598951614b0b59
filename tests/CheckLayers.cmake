# The layers of src/, as a table: each folder and the folders its files may include from. An
# include of a folder not in the file's row, a Qt header in a folder that is Qt-free, or a folder
# that has no row fails the check, naming the file, the line and the rule. Run as a script:
#   cmake -DSOURCE_DIR=<the src folder> -P CheckLayers.cmake
#
# Arrows point down only. platform stands in for the window system; core is the reference store
# and the lists; io the general file tools (outputs written whole, number files) that output and
# exchange share; format, search, output and exchange the subsystems; state joins the slices of
# the process-wide state; ui and cli are the two programs.
set(uses_platform "")
set(uses_core platform)
set(uses_io core platform)
set(uses_format core platform)
set(uses_search core platform)
set(uses_output format io core platform)
set(uses_exchange format io core platform)
set(uses_state output search format core platform)
set(uses_cli state output search exchange format io core platform)
set(uses_ui state output search exchange format io core platform)
# The folders that never include Qt: all but the desktop program.
set(qt_free platform core io format output search exchange state cli)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake needs -DSOURCE_DIR=<the src folder>")
endif()

set(violations "")
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(folders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry})
    list(APPEND folders ${entry})
  endif()
endforeach()

foreach(folder IN LISTS folders)
  if(NOT DEFINED uses_${folder})
    set(violations "${violations}\n  ${folder}/: a folder with no row in the table of layers")
    continue()
  endif()
  set(allowed ${folder} ${uses_${folder}})
  string(REPLACE ";" ", " shown "${allowed}")
  list(FIND qt_free ${folder} qt_free_at)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(qt_free_at GREATER -1 AND line MATCHES "[<\"](Q[A-Za-z0-9_]*|Qt[A-Za-z0-9_]*/[^>\"]*)[>\"]")
        set(violations "${violations}\n  ${rel}: ${line}  (${folder}/ is Qt-free)")
      endif()
      if(line MATCHES "[<\"]([A-Za-z0-9_]+)/")
        set(target ${CMAKE_MATCH_1})
        list(FIND folders ${target} target_at)
        list(FIND allowed ${target} allowed_at)
        if(target_at GREATER -1 AND allowed_at EQUAL -1)
          set(violations "${violations}\n  ${rel}: ${line}  (${folder}/ may include only from: ${shown})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Layering violations:${violations}")
endif()
message(STATUS "layering: clean")
