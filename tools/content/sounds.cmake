# The built-in music loop and voice lines: synthesized or spoken, then
# encoded as Ogg Vorbis with libvorbisenc.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KR_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)

add_library(kr_sounds_audio STATIC ${CMAKE_CURRENT_LIST_DIR}/sounds_audio.cpp)
target_link_libraries(kr_sounds_audio PUBLIC kr_content_files PkgConfig::KR_VORBISENC)

add_executable(sounds_music ${CMAKE_CURRENT_LIST_DIR}/sounds_music.cpp)
target_link_libraries(sounds_music PRIVATE kr_sounds_audio)
add_executable(sounds_voice ${CMAKE_CURRENT_LIST_DIR}/sounds_voice.cpp)
target_link_libraries(sounds_voice PRIVATE kr_sounds_audio)
