# Runs the data generator into a scratch folder and compares every file it
# makes with the committed copy.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_builtin_data failed: ${rc}")
endif()
file(GLOB_RECURSE made RELATIVE "${OUT}" "${OUT}/*")
if(NOT made)
  message(FATAL_ERROR "make_builtin_data made no files")
endif()
foreach(f IN LISTS made)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${f}" "${EXPECTED}/${f}"
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${f} differs from the committed builtin/${f}")
  endif()
endforeach()
