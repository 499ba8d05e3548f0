# Every include arrow of src/ points one way.
#
# Between the libraries: the areas stand in dependency order in the top
# CMakeLists.txt (KR_ALL_AREAS), and each area's target_link_libraries name
# the areas it uses. A link must point to an area earlier in that order, and
# a file of an area includes only its own area's headers and those of the
# areas its links reach, directly or through others.
#
# Inside the engine: its folders include each other in the order that stands
# at the top of src/engine/CMakeLists.txt.
#
# Run as: cmake -DROOT=<source dir> -P include_arrows.cmake

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${ROOT}/CMakeLists.txt" order_line REGEX "^set\\(KR_ALL_AREAS ")
string(REGEX REPLACE "^set\\(KR_ALL_AREAS ([^)]*)\\).*" "\\1" order "${order_line}")
separate_arguments(order)
if(NOT order)
  message(FATAL_ERROR "${ROOT}/CMakeLists.txt sets no KR_ALL_AREAS")
endif()

# The area a target belongs to: kr_<area> or kr_<area>_<part>; empty for
# targets outside src/.
function(area_of target out)
  set(found "")
  foreach(area IN LISTS order)
    if(target STREQUAL "kr_${area}" OR target MATCHES "^kr_${area}_")
      set(found "${area}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Each area's direct links, against the order.
set(earlier "")
foreach(area IN LISTS order)
  set(links_${area} "")
  file(READ "${ROOT}/src/${area}/CMakeLists.txt" text)
  string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" calls "${text}")
  foreach(call IN LISTS calls)
    string(REGEX MATCHALL "kr_[a-z0-9_]+" targets "${call}")
    foreach(target IN LISTS targets)
      area_of("${target}" used)
      if(used STREQUAL "" OR used STREQUAL area)
        continue()
      endif()
      if(NOT used IN_LIST earlier)
        message(SEND_ERROR "src/${area}/CMakeLists.txt links ${target}, "
                           "but ${used} does not come before ${area} in KR_ALL_AREAS")
        continue()
      endif()
      list(APPEND links_${area} "${used}")
    endforeach()
  endforeach()
  list(APPEND earlier "${area}")
endforeach()

# What each area may include: itself and what its links reach. The order
# puts every area after those it links, so one pass in order closes it.
foreach(area IN LISTS order)
  set(reach_${area} "${area}")
  foreach(used IN LISTS links_${area})
    list(APPEND reach_${area} ${reach_${used}})
  endforeach()
  list(REMOVE_DUPLICATES reach_${area})
endforeach()

list(JOIN order "|" areas)
foreach(area IN LISTS order)
  file(GLOB_RECURSE files "${ROOT}/src/${area}/*")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${areas})/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\"[^\"]*\"" included "${line}")
      string(REGEX MATCH "^\"([^/]*)/" _ "${included}")
      if(NOT CMAKE_MATCH_1 IN_LIST reach_${area})
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        list(JOIN reach_${area} " " allowed)
        message(SEND_ERROR "${shown} includes ${included}: ${area} reaches only ${allowed}")
      endif()
    endforeach()
  endforeach()
endforeach()

# check(<glob under src/> <regex the included path, from "engine/", must match>)
function(check pattern allowed)
  file(GLOB_RECURSE files "${ROOT}/src/${pattern}")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^#include \"engine/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "engine/[^\"]*" included "${line}")
      if(NOT included MATCHES "${allowed}")
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        message(SEND_ERROR "${shown} includes ${included}")
      endif()
    endforeach()
  endforeach()
endfunction()

# The log and its standard output's writer include nothing else of the
# engine.
set(log "engine/console/console_(log|echo)\\.h$")
check("engine/console/console_log.*" "^${log}")
check("engine/console/console_echo.*" "^${log}")
check("engine/world/*" "^engine/world/|^${log}")
check("engine/session/*" "^engine/session/|^engine/world/|^${log}")
check("engine/userdata/*" "^engine/userdata/")
# The host keeps the menu's states between frames: of the menu folder it
# holds that one record.
foreach(folder host client console)
  check("engine/${folder}/*" "^engine/(host|client|console|session|world|userdata)/|^engine/menu/menu_states\\.h$")
endforeach()
check("engine/scene/*" "^engine/(scene|host|client|console|session|world|userdata)/")
check("engine/menu/*" "^engine/(menu|scene|host|client|console|session|world|userdata)/")
check("engine/window/*" "^engine/(window|menu|scene|host|client|console|session|world|userdata)/")
# The process shell and the server roles build without a window: of the
# top they include only each other.
set(shell_files launch_options process_entry engine_thread crash_report update_check dedicated_loop)
list(JOIN shell_files "|" shell_names)
foreach(file IN LISTS shell_files)
  check("engine/${file}.*" "^engine/(host|client|console|session|world|userdata)/|^engine/(${shell_names})\\.h$")
endforeach()
