# What the command line asks for, with no display: the help, the usage line and status 2
# for what cannot run, every program named run in batch, and a procedure file that cannot be read
# reported as SOURCE reports it.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/a.vkp" "display 'first' 6*7\n")
file(WRITE "${WORK_DIR}/b.vkp" "display 'second' 2*3\n")

# run(<expected status> <output pattern or "">  words...): runs vosk without a display.
function(run status pattern)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                          "${VOSK}" ${ARGN}
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc STREQUAL "${status}")
    message(FATAL_ERROR "vosk ${ARGN}: status ${rc}, expected ${status}\n${out}${err}")
  endif()
  if(pattern AND NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "vosk ${ARGN}: expected '${pattern}' in:\n${out}${err}")
  endif()
endfunction()

function(expect_output file pattern)
  if(NOT EXISTS "${WORK_DIR}/${file}")
    message(FATAL_ERROR "no ${file}")
  endif()
  file(READ "${WORK_DIR}/${file}" text)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${file} lacks '${pattern}':\n${text}")
  endif()
  file(REMOVE "${WORK_DIR}/${file}")
endfunction()

# Help asked for is the usage with every switch explained, on the standard output.
foreach(words "--help" "-h" "/?" "/HELP" "/RUN;a.vkp;-h")
  run(0 "^usage: vosk .*/RUN=program.vkp.*/PROC=file.src.*/VERSION.*/HELP" ${words})
endforeach()
foreach(words "/RUN" "/RUN=")
  run(2 "usage: vosk" ${words})
endforeach()
# The windows cannot open without a display: said in the program's own words.
run(2 "usage: vosk")
run(2 "there is no display to open the windows on")
run(0 "" /RUN=a.vkp)
expect_output(a.OUT "first +42")
run(0 "" /RUN a.vkp b.vkp)
expect_output(a.OUT "first +42")
expect_output(b.OUT "second +6")
# A program that cannot be opened does not stop the next one; the status is the worst.
run(2 "no-such.vkp" /RUN no-such.vkp b.vkp)
expect_output(b.OUT "second +6")
run(1 "" /PROC=no-such.src /RUN a.vkp)
expect_output(a.OUT "310.*no-such.src")
# A procedure file that is no text (a device of zeros) is refused, not read forever.
run(1 "" /PROC=/dev/zero /RUN a.vkp)
expect_output(a.OUT "1853. /dev/zero does not look like a text file")
# The same for a preference PROC=.
file(WRITE "${WORK_DIR}/prefs" "PROC=/dev/zero\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env VOSK_PREFERENCES=${WORK_DIR}/prefs "${VOSK}" /RUN a.vkp
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
if(NOT rc STREQUAL "1")
  message(FATAL_ERROR "PROC=/dev/zero in the preferences: status ${rc}, expected 1")
endif()
expect_output(a.OUT "1853. /dev/zero does not look like a text file")
# Output sent to a device that takes nothing fails the run, and says which file failed.
file(WRITE "${WORK_DIR}/full.vkp" "display 'before'\nopen output /dev/full\ndisplay 'lost'\n")
run(2 "/dev/full: writing the output failed" /RUN full.vkp)
expect_output(full.OUT "before")
