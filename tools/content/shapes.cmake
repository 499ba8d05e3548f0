# The props and projectile shapes and their pictures (written by shapes.sh).
foreach(program shapes_models shapes_textures)
  add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/${program}.cpp)
  target_link_libraries(${program} PRIVATE kr_content_files)
endforeach()
