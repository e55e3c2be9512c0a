# The update mode of the program tests (VOSK_UPDATE_GOLDEN): on copies of one program's
# expected output and of one table of cases, each with one word changed, a run without the
# variable fails and leaves the file alone; a run with it passes and writes the file back as
# it was; a second run with it rewrites nothing; a run without it passes again.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/source)

function(check_file path expected what)
  file(READ ${path} text)
  if(NOT text STREQUAL expected)
    message(FATAL_ERROR "update_golden: ${what}: ${path} holds\n${text}")
  endif()
endfunction()

# Runs the command with the variable set (mode "update") or unset ("check"); sets
# ${result}_status and ${result}_output.
function(run_mode mode result)
  if(mode STREQUAL "update")
    set(env VOSK_UPDATE_GOLDEN=1)
  else()
    set(env --unset=VOSK_UPDATE_GOLDEN)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result}_status ${status} PARENT_SCOPE)
  set(${result}_output "${output}" PARENT_SCOPE)
endfunction()

# The four runs over a golden file with one word changed (from to to); command runs the test.
function(check_update_mode golden from to)
  set(command ${ARGN})
  file(READ ${golden} original)
  string(FIND "${original}" "${from}" at)
  if(at LESS 0)
    message(FATAL_ERROR "update_golden: ${golden} has no \"${from}\"")
  endif()
  string(REPLACE "${from}" "${to}" changed "${original}")
  get_filename_component(name ${golden} NAME)
  set(copy ${WORK_DIR}/source/${name})
  file(WRITE ${copy} "${changed}")

  run_mode(check run ${command})
  if(run_status EQUAL 0)
    message(FATAL_ERROR "update_golden: ${name} with \"${to}\" passed without the variable\n${run_output}")
  endif()
  check_file(${copy} "${changed}" "a failed run without the variable changed the file")

  run_mode(update run ${command})
  if(NOT run_status EQUAL 0 OR NOT run_output MATCHES "rewrote")
    message(FATAL_ERROR "update_golden: ${name}: the run with the variable (status ${run_status}) did not rewrite it\n${run_output}")
  endif()
  check_file(${copy} "${original}" "the rewritten file is not the program's output")

  run_mode(update run ${command})
  if(NOT run_status EQUAL 0 OR run_output MATCHES "rewrote")
    message(FATAL_ERROR "update_golden: ${name}: a run with the variable over a passing file (status ${run_status})\n${run_output}")
  endif()
  check_file(${copy} "${original}" "a run with the variable over a passing file changed it")

  run_mode(check run ${command})
  if(NOT run_status EQUAL 0)
    message(FATAL_ERROR "update_golden: ${name}: the run after the update fails\n${run_output}")
  endif()
endfunction()

# A regression report: one word of its heading changed.
file(COPY ${SOURCE_DIR}/linreg_zero_weights.vkp DESTINATION ${WORK_DIR}/source)
check_update_mode(${SOURCE_DIR}/linreg_zero_weights.OUT "by Least Squares" "by Least Sqares"
                  ${CMAKE_COMMAND} -DVOSK=${VOSK} -DSOURCE_DIR=${WORK_DIR}/source -DWORK_DIR=${WORK_DIR}/program
                  -DNAME=linreg_zero_weights -P ${SOURCE_DIR}/run_program.cmake)

# A table of cases: the message of its first case changed; the comment, the programs and
# the other case are written back as they were.
check_update_mode(${SOURCE_DIR}/prj_errors.cases "no last regression" "no previous regression"
                  ${RUN_CASES} ${VOSK} ${WORK_DIR}/source/prj_errors.cases ${WORK_DIR}/cases)
