# The sky and terrain textures, the sky material lists, the credits text and
# the default key bindings.
foreach(program pictures_sky pictures_terrain pictures_text)
  add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/${program}.cpp)
  target_link_libraries(${program} PRIVATE kr_content_files)
endforeach()
