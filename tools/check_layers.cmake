# Checks that no folder of the engine includes a header of a folder above it.
# Usage: cmake -DROOT=<source tree> -P tools/check_layers.cmake
#
# The levels, lowest first. A file may include headers of its own level and of the levels
# below; a call upward goes through a table of function pointers that the higher folder
# fills at start-up. The runtime core is one level with the sources/ folders it is built
# on; the compiler of the command language emits the evaluator's code, so eval sits below
# language. The data formats sit below the instructions that read and write through them
# (DATA, COPY, READ, WRITE, the data-file editing, report export), whose handlers call the
# readers and writers directly. Folders not listed (platform/, the window layer) are not
# checked.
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
  "framework"
  "app windows wizards")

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

set(violations 0)
foreach(level IN LISTS levels)
  string(REPLACE " " ";" folders "${level}")
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${ROOT}/${folder}")
      continue()
    endif()
    file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp"
         "${ROOT}/${folder}/*.def")
    foreach(file IN LISTS files)
      # The engine (the folders up to graphics/) never includes a Qt header nor the
      # window layer built on Qt.
      if(level_of_${folder} LESS_EQUAL level_of_graphics)
        file(STRINGS "${ROOT}/${file}" toolkit REGEX "^[ \t]*#[ \t]*include[ \t]*(<Q|\"platform/gui/)")
        foreach(line IN LISTS toolkit)
          message("${file}: the engine must not include the window toolkit (${line})")
          math(EXPR violations "${violations} + 1")
        endforeach()
      endif()
      file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" target "${line}")
        if(NOT DEFINED level_of_${target})
          continue()
        endif()
        if(level_of_${target} GREATER level_of_${folder})
          message("${file}: ${folder}/ must not include ${target}/ (${line})")
          math(EXPR violations "${violations} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) reach a higher folder")
endif()
