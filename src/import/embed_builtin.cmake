# Carries the program's own content files (builtin/, named by
# builtin/manifest.txt) inside kr_import. The bytes go in through the
# assembler's .incbin, one symbol per file, so a clean build never compiles
# megabytes of array literals; a small generated C++ file holds the rows.
#
# The configuration runs again when the manifest or an embedded file changes,
# and when a file appears below builtin/ (files of the list that are not made
# yet are left out, and show up once they exist).
#
# Sets KR_BUILTIN_SOURCES to the two generated files.

set(kr_builtin_dir "${PROJECT_SOURCE_DIR}/builtin")
set(kr_builtin_manifest "${kr_builtin_dir}/manifest.txt")
set(kr_builtin_asm "${CMAKE_CURRENT_BINARY_DIR}/builtin_blob.S")
set(kr_builtin_rows "${CMAKE_CURRENT_BINARY_DIR}/builtin_rows.cpp")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kr_builtin_manifest}")
file(STRINGS "${kr_builtin_manifest}" kr_builtin_names)
file(GLOB_RECURSE kr_builtin_present CONFIGURE_DEPENDS LIST_DIRECTORIES false
     RELATIVE "${kr_builtin_dir}" "${kr_builtin_dir}/*")

set(kr_asm [=[/* Made by src/import/embed_builtin.cmake from builtin/manifest.txt. */
#if defined(__APPLE__)
#define KR_SYM(name) _##name
    .const
#elif defined(_WIN32)
#define KR_SYM(name) name
    .section .rdata,"dr"
#else
#define KR_SYM(name) name
    .section .rodata.kr_builtin,"a",@progbits
#endif
]=])
set(kr_decls "")
set(kr_table "")
set(kr_embedded "")
set(kr_index 0)
foreach(kr_name IN LISTS kr_builtin_names)
  string(STRIP "${kr_name}" kr_name)
  if(kr_name STREQUAL "" OR NOT kr_name IN_LIST kr_builtin_present)
    continue()
  endif()
  set(kr_file "${kr_builtin_dir}/${kr_name}")
  file(SIZE "${kr_file}" kr_size)
  string(REPLACE "\\" "\\\\" kr_quoted "${kr_file}")
  string(REPLACE "\"" "\\\"" kr_quoted "${kr_quoted}")
  set(kr_sym "kr_builtin_${kr_index}")
  # The size check stops a build whose configuration saw another version of
  # the file (the rows carry the sizes it saw).
  string(APPEND kr_asm
    "    .globl KR_SYM(${kr_sym})\n"
    "    .balign 16\n"
    "KR_SYM(${kr_sym}):\n"
    "    .incbin \"${kr_quoted}\"\n"
    "${kr_sym}_end:\n"
    "    .if (${kr_sym}_end - KR_SYM(${kr_sym})) - ${kr_size}\n"
    "    .error \"builtin/${kr_name} changed size: configure again\"\n"
    "    .endif\n")
  string(APPEND kr_decls "extern const char ${kr_sym}[];\n")
  string(APPEND kr_table "    {\"${kr_name}\", {${kr_sym}, ${kr_size}}},\n")
  list(APPEND kr_embedded "${kr_file}")
  math(EXPR kr_index "${kr_index} + 1")
endforeach()
string(APPEND kr_asm [=[
#if defined(__ELF__)
    .section .note.GNU-stack,"",@progbits
#endif
]=])

if(kr_index EQUAL 0)
  set(kr_rows_text "// Made by src/import/embed_builtin.cmake from builtin/manifest.txt.
#include \"import/builtin_files.h\"

namespace kr::import {
constinit const std::span<const BuiltinFile> BUILTIN_FILES{};
}  // namespace kr::import
")
else()
  set(kr_rows_text "// Made by src/import/embed_builtin.cmake from builtin/manifest.txt.
#include \"import/builtin_files.h\"

extern \"C\" {
${kr_decls}}

namespace kr::import {
namespace {
constinit const BuiltinFile kRows[] = {
${kr_table}};
}  // namespace
constinit const std::span<const BuiltinFile> BUILTIN_FILES{kRows};
}  // namespace kr::import
")
endif()

# Written only when changed, so an unchanged set compiles nothing again.
file(CONFIGURE OUTPUT "${kr_builtin_asm}" CONTENT "${kr_asm}" @ONLY)
file(CONFIGURE OUTPUT "${kr_builtin_rows}" CONTENT "${kr_rows_text}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kr_embedded})
# The compiler's dependency scan does not see .incbin.
set_source_files_properties("${kr_builtin_asm}" PROPERTIES OBJECT_DEPENDS "${kr_embedded}")
list(LENGTH kr_builtin_names kr_listed)
message(STATUS "Built-in files: ${kr_index} of ${kr_listed} listed files embedded")

set(KR_BUILTIN_SOURCES "${kr_builtin_asm}" "${kr_builtin_rows}")
