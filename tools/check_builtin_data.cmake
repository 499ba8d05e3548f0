# Runs a generator of built-in files into a scratch folder and compares every
# file it makes with the committed copy.
get_filename_component(name "${TOOL}" NAME_WE)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
# A cross build's generator runs under its emulator (EMULATOR, a list).
execute_process(COMMAND ${EMULATOR} "${TOOL}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${name} failed: ${rc}")
endif()
file(GLOB_RECURSE made RELATIVE "${OUT}" "${OUT}/*")
if(NOT made)
  message(FATAL_ERROR "${name} made no files")
endif()
foreach(f IN LISTS made)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${f}" "${EXPECTED}/${f}"
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${f} differs from the committed ${EXPECTED}/${f}")
  endif()
endforeach()
