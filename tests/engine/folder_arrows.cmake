# The engine's folder arrows (src/engine/CMakeLists.txt): every engine include
# of each folder's files against what that folder may include, and no engine
# include at all in the libraries below the engine.
# Run as: cmake -DROOT=<source dir> -P folder_arrows.cmake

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

set(log "engine/console/console_log\\.h$")
check("engine/console/console_log.*" "^${log}")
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
foreach(library assets audio game gameplay import master net platform render ron shell)
    check("${library}/*" "^$")
endforeach()
