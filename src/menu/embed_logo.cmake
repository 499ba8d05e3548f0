# Carries the menu's logo (builtin/art/logo.png, made by make_builtin_data)
# inside kr_menu, between the symbols kr_logo_png and kr_logo_png_end. The
# bytes go in through the assembler's .incbin, so a clean build compiles no
# array literal of the whole picture. The configuration runs again when the
# logo appears or goes; the object is assembled again when it changes.
#
# Sets KR_MENU_LOGO_SOURCE to the generated file.

enable_language(ASM)
set(kr_logo_file "${PROJECT_SOURCE_DIR}/builtin/art/logo.png")
set(KR_MENU_LOGO_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/logo_png.S")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kr_logo_file}")
# Before the generator has made it the menu carries no bytes, which the
# logo's decoding reports as a broken invariant.
set(kr_logo_incbin "")
if(EXISTS "${kr_logo_file}")
  string(REPLACE "\\" "\\\\" kr_logo_quoted "${kr_logo_file}")
  string(REPLACE "\"" "\\\"" kr_logo_quoted "${kr_logo_quoted}")
  set(kr_logo_incbin "    .incbin \"${kr_logo_quoted}\"")
  # The compiler's dependency scan does not see .incbin.
  set_source_files_properties("${KR_MENU_LOGO_SOURCE}" PROPERTIES OBJECT_DEPENDS "${kr_logo_file}")
endif()
file(CONFIGURE OUTPUT "${KR_MENU_LOGO_SOURCE}" CONTENT
"/* Made by src/menu/embed_logo.cmake from builtin/art/logo.png. */
#if defined(__APPLE__)
#define KR_SYM(name) _##name
    .const
#elif defined(_WIN32)
#define KR_SYM(name) name
    .section .rdata,\"dr\"
#else
#define KR_SYM(name) name
    .section .rodata.kr_logo,\"a\",@progbits
#endif
    .globl KR_SYM(kr_logo_png)
    .globl KR_SYM(kr_logo_png_end)
    .balign 16
KR_SYM(kr_logo_png):
@kr_logo_incbin@
KR_SYM(kr_logo_png_end):
#if defined(__ELF__)
    .section .note.GNU-stack,\"\",@progbits
#endif
" @ONLY)
