# Starts the program on a virtual X server of its own (X_SERVER, x_server.sh), with no
# arguments and with program files; the program reports what its frame shows
# (VOSK_START_REPORT) and ends.
find_program(XVFB Xvfb)
if(NOT XVFB)
  message("Xvfb is not installed: skipped")
  cmake_language(EXIT 77)
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# start(<expected report> <arguments>...)
function(start want)
  set(report "${WORK_DIR}/report.txt")
  file(REMOVE "${report}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QT_QPA_PLATFORM VOSK_START_REPORT=${report}
                          bash "${X_SERVER}" "${VOSK}" ${ARGN}
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 50)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${report}")
    message(FATAL_ERROR "the program did not start (${rc}) with '${ARGN}': ${out}${err}")
  endif()
  file(READ "${report}" got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "with '${ARGN}' the frame shows:\n${got}\nexpected:\n${want}")
  endif()
endfunction()

set(frame "caption Vosk
visible 1
menu &File
menu &Edit
menu &View
menu &Data/Graphics
menu Data Browsers
menu &Statistics
menu &Time Series
menu &Window
menu &Help
toolbar 1
status 1
")
set(items "item 10002 enabled
item 10004 enabled
item 10005 enabled
item 10006 enabled
item 10031 enabled
item 10105 enabled
")

# No arguments: one empty window, input and output, with the keyboard focus.
start("${frame}windows 1
window noname00.txt{io} active
focus QsciScintillaBase
${items}")

# A program file opens in a window of its own, which takes both roles; no empty window.
file(WRITE "${WORK_DIR}/prog.vkp" "display 1\n")
file(WRITE "${WORK_DIR}/other.vkp" "display 2\n")
start("${frame}windows 1
window prog.vkp{io} active
focus QsciScintillaBase
${items}" prog.vkp)

# Two files open two windows, the first one active.
start("${frame}windows 2
window prog.vkp{io} active
window other.vkp
focus QsciScintillaBase
${items}" prog.vkp other.vkp)
