# include_arrows.cmake against small trees of four areas, each tree the good
# one with one change: what the check must pass, and what it must refuse with
# which message.
# Run as: cmake -DCHECK=<include_arrows.cmake> -DWORK=<scratch dir> -P include_arrows_test.cmake

cmake_minimum_required(VERSION 3.25)

# The good tree: low < side < mid < high; side and mid use low, high uses
# mid and so reaches low through it.
function(write_good_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/CMakeLists.txt" "set(KR_ALL_AREAS low side mid high)\n")
  file(WRITE "${root}/src/low/CMakeLists.txt" "add_library(kr_low STATIC low.cpp)\n")
  file(WRITE "${root}/src/low/low.h" "#pragma once\n")
  file(WRITE "${root}/src/low/low.cpp" "#include \"low/low.h\"\n")
  file(WRITE "${root}/src/side/CMakeLists.txt"
       "add_library(kr_side STATIC side.cpp)\ntarget_link_libraries(kr_side PUBLIC kr_low)\n")
  file(WRITE "${root}/src/side/side.h" "#pragma once\n#include \"low/low.h\"\n")
  file(WRITE "${root}/src/mid/CMakeLists.txt"
       "add_library(kr_mid_core STATIC mid.cpp)\ntarget_link_libraries(kr_mid_core\n    PUBLIC kr_low)\n")
  file(WRITE "${root}/src/mid/mid.h" "#pragma once\n#include \"low/low.h\"\n")
  file(WRITE "${root}/src/high/CMakeLists.txt"
       "add_library(kr_high STATIC high.cpp)\ntarget_link_libraries(kr_high PUBLIC kr_mid_core Threads::Threads)\n")
  file(WRITE "${root}/src/high/high.cpp"
       "#include \"high/high.h\"\n\n#include <vector>\n\n#include \"low/low.h\"\n#include \"mid/mid.h\"\n")
endfunction()

# case(<name> <file under the tree> <its new text> <regex of the failure text, or PASS>)
function(case name path text expected)
  set(root "${WORK}/${name}")
  write_good_tree("${root}")
  if(NOT path STREQUAL "")
    file(WRITE "${root}/${path}" "${text}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} -P "${CHECK}"
                  RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the check refused the tree: ${error}")
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${name}: the check passed ${path}")
  elseif(NOT error MATCHES "${expected}")
    message(SEND_ERROR "${name}: the check failed with \"${error}\", not \"${expected}\"")
  else()
    message(STATUS "${name}: ${error}")
  endif()
endfunction()

case(good "" "" PASS)
case(wrong_way "src/low/low.cpp" "#include \"low/low.h\"\n#include \"high/high.h\"\n"
     "src/low/low.cpp includes \"high/high.h\": low reaches only low")
case(indented_wrong_way "src/mid/mid.h" "#pragma once\n#if 1\n#  include \"high/high.h\"\n#endif\n"
     "src/mid/mid.h includes \"high/high.h\": mid reaches only mid low")
case(earlier_but_not_linked "src/mid/mid.h" "#pragma once\n#include \"side/side.h\"\n"
     "src/mid/mid.h includes \"side/side.h\": mid reaches only mid low")
case(link_against_order "src/low/CMakeLists.txt"
     "add_library(kr_low STATIC low.cpp)\ntarget_link_libraries(kr_low PRIVATE kr_high)\n"
     "src/low/CMakeLists.txt links kr_high, but high does not come before low in KR_ALL_AREAS")
