# Runs the graph-file fixture program and checks the files it saved: the graph files and
# the metafile must equal the golden pictures byte for byte, the PostScript file must be encapsulated.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${SOURCE_DIR}/graph_files/graph_files.vkp ${SOURCE_DIR}/graph_files/quarterly.csv DESTINATION ${WORK_DIR})
execute_process(COMMAND ${VOSK} /RUN graph_files.vkp WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${WORK_DIR}/graph_files.OUT out)
  message(FATAL_ERROR "graph_files: exit status ${status}\n${out}")
endif()
# output2: the three-series graph; output3 and output4: the two multi-pane pages; output5
# the three-series graph as a metafile.
foreach(picture output2.vkg output3.vkg output4.vkg output5.wmf)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${picture} ${SOURCE_DIR}/graph_files/${picture}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "graph_files: ${picture} differs from the golden picture")
  endif()
endforeach()
file(STRINGS ${WORK_DIR}/output1.eps first LIMIT_COUNT 1)
if(NOT first STREQUAL "%!PS-Adobe-3.0 EPSF-3.0")
  message(FATAL_ERROR "graph_files: output1.eps starts with '${first}'")
endif()
