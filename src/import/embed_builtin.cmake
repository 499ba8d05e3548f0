# Carries the program's own content files (builtin/, named by
# builtin/manifest.txt) inside kr_import. The bytes go in through the
# assembler's .incbin, one symbol per file, so a clean build never compiles
# megabytes of array literals; a small generated C++ file holds the rows.
#
# The configuration runs again when the manifest or an embedded file changes,
# and when a file appears below builtin/ (files of the list that are not made
# yet are left out, and show up once they exist).
#
# Carries the importer's mapping the same way.
#
# Sets KR_BUILTIN_SOURCES to the generated files of the content files, and
# KR_MAPPING_SOURCES to those of the mapping.

set(kr_builtin_dir "${PROJECT_SOURCE_DIR}/builtin")
set(kr_builtin_manifest "${kr_builtin_dir}/manifest.txt")
set(kr_builtin_asm "${CMAKE_CURRENT_BINARY_DIR}/builtin_blob.S")
set(kr_builtin_rows "${CMAKE_CURRENT_BINARY_DIR}/builtin_rows.cpp")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kr_builtin_manifest}")
file(STRINGS "${kr_builtin_manifest}" kr_builtin_names)
file(GLOB_RECURSE kr_builtin_present CONFIGURE_DEPENDS LIST_DIRECTORIES false
     RELATIVE "${kr_builtin_dir}" "${kr_builtin_dir}/*")

# Appends to the assembly text in `out` the bytes of `file` as the symbol
# `sym`. The size check stops a build whose configuration saw another version
# of the file (the C++ side carries the size it saw); `label` names the file
# in that error.
function(kr_append_incbin out sym file label size)
  string(REPLACE "\\" "\\\\" quoted "${file}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  set(text "${${out}}")
  string(APPEND text
    "    .globl KR_SYM(${sym})\n"
    "    .balign 16\n"
    "KR_SYM(${sym}):\n"
    "    .incbin \"${quoted}\"\n"
    "${sym}_end:\n"
    "    .if (${sym}_end - KR_SYM(${sym})) - ${size}\n"
    "    .error \"${label} changed size: configure again\"\n"
    "    .endif\n")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The head and foot of every assembly file of carried bytes.
set(kr_asm_head [=[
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
set(kr_asm_foot [=[
#if defined(__ELF__)
    .section .note.GNU-stack,"",@progbits
#endif
]=])

set(kr_asm "/* Made by src/import/embed_builtin.cmake from builtin/manifest.txt. */\n${kr_asm_head}")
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
  set(kr_sym "kr_builtin_${kr_index}")
  kr_append_incbin(kr_asm "${kr_sym}" "${kr_file}" "builtin/${kr_name}" "${kr_size}")
  string(APPEND kr_decls "extern const char ${kr_sym}[];\n")
  string(APPEND kr_table "    {\"${kr_name}\", {${kr_sym}, ${kr_size}}},\n")
  list(APPEND kr_embedded "${kr_file}")
  math(EXPR kr_index "${kr_index} + 1")
endforeach()
string(APPEND kr_asm "${kr_asm_foot}")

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

# The importer's mapping (src/import/mapping.ron, made by tools/mapping), as
# the text behind builtin_mapping_text().
set(kr_mapping_file "${CMAKE_CURRENT_LIST_DIR}/mapping.ron")
set(kr_mapping_asm "${CMAKE_CURRENT_BINARY_DIR}/mapping_blob.S")
set(kr_mapping_text "${CMAKE_CURRENT_BINARY_DIR}/mapping_text.cpp")
file(SIZE "${kr_mapping_file}" kr_mapping_size)
set(kr_asm "/* Made by src/import/embed_builtin.cmake from src/import/mapping.ron. */\n${kr_asm_head}")
kr_append_incbin(kr_asm kr_mapping "${kr_mapping_file}" "src/import/mapping.ron" "${kr_mapping_size}")
string(APPEND kr_asm "${kr_asm_foot}")
file(CONFIGURE OUTPUT "${kr_mapping_asm}" CONTENT "${kr_asm}" @ONLY)
file(CONFIGURE OUTPUT "${kr_mapping_text}" CONTENT "// Made by src/import/embed_builtin.cmake from src/import/mapping.ron.
#include \"import/mapping.h\"

extern \"C\" {
extern const char kr_mapping[];
}

namespace kr::import {
std::string_view builtin_mapping_text() { return {kr_mapping, ${kr_mapping_size}}; }
}  // namespace kr::import
" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kr_mapping_file}")
set_source_files_properties("${kr_mapping_asm}" PROPERTIES OBJECT_DEPENDS "${kr_mapping_file}")

set(KR_BUILTIN_SOURCES "${kr_builtin_asm}" "${kr_builtin_rows}")
set(KR_MAPPING_SOURCES "${kr_mapping_asm}" "${kr_mapping_text}")
