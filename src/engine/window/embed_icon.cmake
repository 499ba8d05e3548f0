# Carries the window icon (builtin/ui/window_icon.png, made by
# make_builtin_data) inside kr_engine_window as a byte array in a generated
# C++ file. The configuration runs again when the icon changes.
#
# Sets KR_WINDOW_ICON_SOURCE to the generated file.

set(kr_icon_file "${PROJECT_SOURCE_DIR}/builtin/ui/window_icon.png")
set(KR_WINDOW_ICON_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/window_icon_png.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kr_icon_file}")
# Before the generator has made it the program carries no icon (and warns).
set(kr_icon_hex "")
set(kr_icon_size 0)
if(EXISTS "${kr_icon_file}")
  file(READ "${kr_icon_file}" kr_icon_hex HEX)
  file(SIZE "${kr_icon_file}" kr_icon_size)
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," kr_icon_bytes "${kr_icon_hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " kr_icon_bytes "${kr_icon_bytes}")
file(CONFIGURE OUTPUT "${KR_WINDOW_ICON_SOURCE}" CONTENT
"// Made by src/engine/window/embed_icon.cmake from builtin/ui/window_icon.png.
extern const unsigned char kr_window_icon_png[] = {
    ${kr_icon_bytes}0
};
extern const unsigned long kr_window_icon_png_size = ${kr_icon_size};
" @ONLY)
