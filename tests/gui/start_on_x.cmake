# Starts the program with no arguments on a virtual X server; the program reports what its
# frame shows (VOSK_START_REPORT) and ends.
find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  message("xvfb-run is not installed: skipped")
  cmake_language(EXIT 77)
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(report "${WORK_DIR}/report.txt")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QT_QPA_PLATFORM VOSK_START_REPORT=${report}
                        ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" "${VOSK}"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 50)
if(NOT rc EQUAL 0 OR NOT EXISTS "${report}")
  message(FATAL_ERROR "the program did not start (${rc}): ${out}${err}")
endif()
file(READ "${report}" got)
set(want "caption Vosk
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
windows 0
item 10002 enabled
item 10004 enabled
item 10005 grey
item 10006 grey
item 10031 grey
item 10105 grey
")
if(NOT got STREQUAL want)
  message(FATAL_ERROR "the frame shows:\n${got}\nexpected:\n${want}")
endif()
