# The development asset set (written by devassets.sh into assets/dev/):
# stand-ins for the tanks, effects and sounds an import would bring in, so
# that a match can be played and tested without the earlier game's files.
foreach(program dev_shapes dev_textures dev_hud)
  add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/${program}.cpp)
  target_link_libraries(${program} PRIVATE kr_content_files)
endforeach()
# The sounds reuse the Vorbis encoder of the built-in sounds (sounds.cmake).
add_executable(dev_sounds ${CMAKE_CURRENT_LIST_DIR}/dev_sounds.cpp)
target_link_libraries(dev_sounds PRIVATE kr_sounds_audio)
# The set's own mission, kr1_1 (the asset-root probe's file).
add_executable(dev_missions ${CMAKE_CURRENT_LIST_DIR}/dev_missions.cpp)
target_link_libraries(dev_missions PRIVATE kr_missions_write)
