# Runs a program in a folder with a blank in its name with no display and a Qt platform
# that does not exist: the batch run must not start any part of the toolkit.
file(REMOVE_RECURSE "${WORK_DIR}")
set(dir "${WORK_DIR}/my dir")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/prog.vkp" "compute x = 6*7\ndisplay x\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform
                        "${VOSK}" /RUN "${dir}/prog.vkp"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "batch run failed (${rc}): ${out}${err}")
endif()
if(NOT EXISTS "${dir}/prog.OUT")
  message(FATAL_ERROR "no prog.OUT beside the program")
endif()
file(READ "${dir}/prog.OUT" text)
if(NOT text MATCHES "42")
  message(FATAL_ERROR "unexpected output: ${text}")
endif()

# A procedure file named by /PROC= (quoted, in a folder with a blank) is read before the
# program, which calls its procedure.
file(WRITE "${dir}/lib.src" "procedure twice v\ntype real v\ndisplay 'twice' 2*v\nend\n")
file(WRITE "${dir}/useproc.vkp" "@twice 21\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY QT_QPA_PLATFORM=no-such-platform
                        "${VOSK}" "/PROC=\"${dir}/lib.src\"" /RUN "${dir}/useproc.vkp"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ "${dir}/useproc.OUT" text)
if(NOT rc EQUAL 0 OR NOT text MATCHES "twice +42")
  message(FATAL_ERROR "the procedure file was not read (${rc}): ${text}${err}")
endif()

# The BATCH preference names the output extension; one equal to the program's is refused
# and the program is left as it was.
file(WRITE "${dir}/prefs" "BATCH=LST\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env VOSK_PREFERENCES=${dir}/prefs "${VOSK}" /RUN "${dir}/prog.vkp"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS "${dir}/prog.LST")
  message(FATAL_ERROR "BATCH=LST did not give prog.LST (${rc})")
endif()
file(WRITE "${dir}/prefs" "BATCH=vkp\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env VOSK_PREFERENCES=${dir}/prefs "${VOSK}" /RUN "${dir}/prog.vkp"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
file(READ "${dir}/prog.vkp" program)
if(rc EQUAL 0 OR NOT program MATCHES "display x" OR NOT err MATCHES "would be the program itself")
  message(FATAL_ERROR "an output over the program was not refused (${rc}): ${err}")
endif()
