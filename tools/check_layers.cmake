# Checks that no folder includes a header of a folder above it.
# Usage: cmake -DROOT=<source tree> -P tools/check_layers.cmake
#
# The levels, lowest first. A file may include headers of its own level and of the levels
# below; a call upward goes through a table of function pointers that the higher folder
# fills at start-up. The runtime core is one level with the sources/ folders it is built
# on; the compiler of the command language emits the evaluator's code, so eval sits below
# language. The data formats sit below the instructions that read and write through them
# (DATA, COPY, READ, WRITE, the data-file editing, report export), whose handlers call the
# readers and writers directly.
#
# Above the engine: the batch run (the files of app/ that the program links without the
# window toolkit), then the interface of the interactive shell that every window folder
# calls (the interpreter thread's hand-over and the mode, declared with no toolkit type;
# app/interpreter.cpp and app/shell.cpp define them), then the window layer over Qt
# (platform/gui), the windowing framework, the windows, the text windows, the wizards,
# and the shell (app/). An entry is a folder, or one file that is a level of its own
# inside its folder. Folders not listed are not checked.
set(levels
  "sources core"
  "numeric"
  "eval"
  "language"
  "regression"
  "nonlinear"
  "tsmodels"
  "tsstats"
  "formats"
  "instructions"
  "graphics"
  "app/batch.h app/batch.cpp app/preferences.h app/preferences.cpp app/commandline.h app/commandline.cpp app/main.cpp"
  "app/interpreter.h app/shell.h"
  "platform/gui"
  "framework"
  "windows"
  "textwindows"
  "wizards"
  "app")
# The levels up to here never include a Qt header nor the window layer built on Qt.
set(last_level_without_toolkit "app/interpreter.h")

if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

set(index 0)
foreach(level IN LISTS levels)
  string(REPLACE " " ";" folders "${level}")
  foreach(folder IN LISTS folders)
    set(level_of_${folder} ${index})
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

# The level of a file: its own entry, else that of the nearest folder above it that has one.
function(level_of path result)
  set(key "${path}")
  while(NOT key STREQUAL "" AND NOT key STREQUAL ".")
    if(DEFINED level_of_${key})
      set(${result} ${level_of_${key}} PARENT_SCOPE)
      return()
    endif()
    get_filename_component(key "${key}" DIRECTORY)
  endwhile()
  set(${result} "" PARENT_SCOPE)
endfunction()

set(violations 0)
set(files "")
foreach(level IN LISTS levels)
  string(REPLACE " " ";" entries "${level}")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${ROOT}/${entry}")
      file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${entry}/*.h" "${ROOT}/${entry}/*.cpp"
           "${ROOT}/${entry}/*.def")
      list(APPEND files ${found})
    elseif(EXISTS "${ROOT}/${entry}")
      list(APPEND files "${entry}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES files)
set(no_toolkit ${level_of_${last_level_without_toolkit}})

foreach(file IN LISTS files)
  level_of("${file}" own)
  get_filename_component(folder "${file}" DIRECTORY)
  if(own LESS_EQUAL no_toolkit)
    file(STRINGS "${ROOT}/${file}" toolkit REGEX "^[ \t]*#[ \t]*include[ \t]*(<Q|\"platform/gui/)")
    foreach(line IN LISTS toolkit)
      message("${file}: the engine must not include the window toolkit (${line})")
      math(EXPR violations "${violations} + 1")
    endforeach()
  endif()
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
    level_of("${target}" theirs)
    if(theirs STREQUAL "")
      continue()
    endif()
    if(theirs GREATER own)
      string(REGEX REPLACE "/[^/]*$" "" their_folder "${target}")
      message("${file}: ${folder}/ must not include ${their_folder}/ (${line})")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) reach a higher folder")
endif()
