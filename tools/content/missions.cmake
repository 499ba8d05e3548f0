# The built-in missions: mission files, terrains, macro pictures and the
# catalog (missions_make), and the top-down height maps for people to look
# at (missions_maps).
# The growing and writing of one mission, shared with the development set's
# own mission (devassets.cmake).
add_library(kr_missions_write STATIC
    ${CMAKE_CURRENT_LIST_DIR}/missions_write.cpp
    ${CMAKE_CURRENT_LIST_DIR}/missions_field.cpp
    ${CMAKE_CURRENT_LIST_DIR}/missions_ground.cpp
    ${CMAKE_CURRENT_LIST_DIR}/missions_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/missions_terrain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/missions_text.cpp
)
target_link_libraries(kr_missions_write PUBLIC kr_content_files)
add_executable(missions_make
    ${CMAKE_CURRENT_LIST_DIR}/missions_make.cpp
    ${CMAKE_CURRENT_LIST_DIR}/missions_plans.cpp
)
target_link_libraries(missions_make PRIVATE kr_missions_write)
add_executable(missions_maps ${CMAKE_CURRENT_LIST_DIR}/missions_maps.cpp)
target_link_libraries(missions_maps PRIVATE kr_content_files)
