# Writes the Unicode tables that src/platform/unicode_tables.h declares, from
# the Unicode Character Database (Debian's unicode-data):
#
#   cmake -DKR_UNICODE_DIR=<dir> -DKR_OUTPUT=<file.cpp> -P unicode_tables.cmake
#
# A CMake script rather than a program, so that a cross build (MinGW-w64 for
# Windows) needs no compiler for the build machine; src/platform's
# CMakeLists.txt runs it again when a data file or this script changes.
#
# Every table is a sorted list of disjoint ranges. Neighbouring ranges with
# the same value are merged, so a table holds one row per run of the data
# rather than one per code point.

cmake_minimum_required(VERSION 3.25)

foreach(kr_var KR_UNICODE_DIR KR_OUTPUT)
  if(NOT DEFINED ${kr_var})
    message(FATAL_ERROR "unicode_tables.cmake: ${kr_var} is not set")
  endif()
endforeach()

# Each table is built in rising order with one open range: its first and
# last code point (numbers), the code point after it and its value. A range
# that follows the open one with the same value widens it; any other closes
# it, appending its row to kr_rows_<table>, and opens in its place.
foreach(kr_table XID_Start XID_Continue Alphabetic Cased Case_Ignorable category lower full)
  set(kr_rows_${kr_table} "")
  set(kr_count_${kr_table} 0)
  set(kr_next_${kr_table} -1)
endforeach()

macro(kr_flush table)
  if(DEFINED kr_first_${table})
    math(EXPR kr_hex_first "${kr_first_${table}}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR kr_hex_last "${kr_last_${table}}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND kr_rows_${table} "{${kr_hex_first}, ${kr_hex_last}${kr_value_${table}}},\n")
    math(EXPR kr_count_${table} "${kr_count_${table}} + 1")
    unset(kr_first_${table})
  endif()
endmacro()

# `value` is the row's text after its two ends (", value"), empty for a
# property. The data files list code points in rising order; one that does
# not is a file this script cannot read.
macro(kr_add table first last value)
  if(${first} EQUAL ${kr_next_${table}} AND "${value}" STREQUAL "${kr_value_${table}}")
    set(kr_last_${table} ${last})
  else()
    if(${first} LESS ${kr_next_${table}})
      message(FATAL_ERROR "unicode_tables.cmake: ${table}: code points out of order at ${first}")
    endif()
    kr_flush(${table})
    set(kr_first_${table} ${first})
    set(kr_last_${table} ${last})
    set(kr_value_${table} "${value}")
  endif()
  math(EXPR kr_next_${table} "${last} + 1")
endmacro()

# Simple lower-case mappings: a run of code points that map by the same
# offset, one after another (step 1) or every other one (step 2, the
# capital and small pairs of Latin, Greek and Cyrillic), is one row.
macro(kr_add_lower cp delta)
  if(DEFINED kr_first_lower AND ${delta} EQUAL kr_delta_lower)
    math(EXPR kr_gap "${cp} - ${kr_last_lower}")
    if(kr_step_lower EQUAL 0 AND kr_gap LESS_EQUAL 2)
      set(kr_step_lower ${kr_gap})
    endif()
  else()
    set(kr_gap -1)
  endif()
  if(kr_gap EQUAL kr_step_lower)
    set(kr_last_lower ${cp})
  else()
    kr_close_lower()
    set(kr_first_lower ${cp})
    set(kr_last_lower ${cp})
    set(kr_delta_lower ${delta})
    set(kr_step_lower 0)
  endif()
endmacro()

macro(kr_close_lower)
  if(DEFINED kr_first_lower)
    if(kr_step_lower EQUAL 0)
      set(kr_step_lower 1)
    endif()
    set(kr_value_lower ", ${kr_delta_lower}, ${kr_step_lower}")
    kr_flush(lower)
  endif()
endmacro()

# The general categories by their short names, as GeneralCategory spells them.
set(kr_gc_Lu uppercase_letter)
set(kr_gc_Ll lowercase_letter)
set(kr_gc_Lt titlecase_letter)
set(kr_gc_Lm modifier_letter)
set(kr_gc_Lo other_letter)
set(kr_gc_Mn nonspacing_mark)
set(kr_gc_Mc spacing_mark)
set(kr_gc_Me enclosing_mark)
set(kr_gc_Nd decimal_number)
set(kr_gc_Nl letter_number)
set(kr_gc_No other_number)
set(kr_gc_Pc connector_punctuation)
set(kr_gc_Pd dash_punctuation)
set(kr_gc_Ps open_punctuation)
set(kr_gc_Pe close_punctuation)
set(kr_gc_Pi initial_punctuation)
set(kr_gc_Pf final_punctuation)
set(kr_gc_Po other_punctuation)
set(kr_gc_Sm math_symbol)
set(kr_gc_Sc currency_symbol)
set(kr_gc_Sk modifier_symbol)
set(kr_gc_So other_symbol)
set(kr_gc_Zs space_separator)
set(kr_gc_Zl line_separator)
set(kr_gc_Zp paragraph_separator)
set(kr_gc_Cc control)
set(kr_gc_Cf format)
set(kr_gc_Cs surrogate)
set(kr_gc_Co private_use)

# UnicodeData.txt: one line a code point, or a <..., First> and <..., Last>
# pair for a block of like code points. Only the code, the name (First or
# Last for a block), the category (field 2) and the simple lower-case mapping
# (field 13) are read: a regular expression boils each line down to
# "code,name,gc,lower" before the loop, which keeps the loop to a few
# commands a line.
file(READ "${KR_UNICODE_DIR}/UnicodeData.txt" kr_text)
string(REGEX REPLACE ";<[^;\n]*, (First|Last)>;" ";\\1;" kr_text "${kr_text}")
set(kr_skip "[^;\n]*;")
string(REGEX REPLACE
  "([0-9A-F]+);([^;\n]*);([A-Z][a-z]);${kr_skip}${kr_skip}${kr_skip}${kr_skip}${kr_skip}${kr_skip}${kr_skip}${kr_skip}${kr_skip}${kr_skip}([0-9A-F]*);[^\n]*\n"
  "\\1,\\2,\\3,\\4;" kr_text "${kr_text}")
list(LENGTH kr_text kr_lines)
if(kr_lines LESS 30000)
  message(FATAL_ERROR "unicode_tables.cmake: UnicodeData.txt holds only ${kr_lines} lines")
endif()
foreach(kr_line IN LISTS kr_text)
  if(NOT kr_line MATCHES "^([0-9A-F]+),([^,]*),([A-Z][a-z]),([0-9A-F]*)$")
    if(kr_line STREQUAL "")
      continue()
    endif()
    message(FATAL_ERROR "unicode_tables.cmake: UnicodeData.txt: cannot read \"${kr_line}\"")
  endif()
  math(EXPR kr_cp "0x${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_2 STREQUAL "First")
    set(kr_block_first ${kr_cp})
    continue()
  endif()
  set(kr_first ${kr_cp})
  if(CMAKE_MATCH_2 STREQUAL "Last")
    set(kr_first ${kr_block_first})
  endif()
  # Most lines widen the open range: that case is written out here, which
  # keeps the loop short (a macro call costs more than its commands).
  if(kr_first EQUAL kr_next_category AND CMAKE_MATCH_3 STREQUAL kr_gc_open)
    set(kr_last_category ${kr_cp})
    math(EXPR kr_next_category "${kr_cp} + 1")
  else()
    if(NOT DEFINED kr_gc_${CMAKE_MATCH_3})
      message(FATAL_ERROR "unicode_tables.cmake: UnicodeData.txt: unknown category ${CMAKE_MATCH_3}")
    endif()
    set(kr_gc_open ${CMAKE_MATCH_3})
    kr_add(category ${kr_first} ${kr_cp} ", GeneralCategory::${kr_gc_${CMAKE_MATCH_3}}")
  endif()
  if(NOT CMAKE_MATCH_4 STREQUAL "")
    math(EXPR kr_delta "0x${CMAKE_MATCH_4} - ${kr_cp}")
    set(kr_simple_lower_${CMAKE_MATCH_1} ${CMAKE_MATCH_4})
    kr_add_lower(${kr_cp} ${kr_delta})
  endif()
endforeach()
kr_flush(category)
kr_close_lower()

# DerivedCoreProperties.txt: "first..last ; Property # comment" lines, each
# property's in rising order.
set(kr_properties XID_Start XID_Continue Alphabetic Cased Case_Ignorable)
string(REPLACE ";" "|" kr_alternatives "${kr_properties}")
file(STRINGS "${KR_UNICODE_DIR}/DerivedCoreProperties.txt" kr_text
     REGEX "^[0-9A-F.]+ *; (${kr_alternatives}) ")
foreach(kr_line IN LISTS kr_text)
  if(NOT kr_line MATCHES "^([0-9A-F]+)(\\.\\.([0-9A-F]+))? *; ([A-Za-z_]+) ")
    message(FATAL_ERROR "unicode_tables.cmake: DerivedCoreProperties.txt: cannot read \"${kr_line}\"")
  endif()
  set(kr_property ${CMAKE_MATCH_4})
  math(EXPR kr_first "0x${CMAKE_MATCH_1}")
  set(kr_last ${kr_first})
  if(NOT CMAKE_MATCH_3 STREQUAL "")
    math(EXPR kr_last "0x${CMAKE_MATCH_3}")
  endif()
  kr_add(${kr_property} ${kr_first} ${kr_last} "")
endforeach()
foreach(kr_property IN LISTS kr_properties)
  if(NOT DEFINED kr_first_${kr_property})
    message(FATAL_ERROR "unicode_tables.cmake: DerivedCoreProperties.txt lists no ${kr_property}")
  endif()
  kr_flush(${kr_property})
endforeach()

# SpecialCasing.txt: the lower-case mappings of more than one code point that
# hold in every language and context (lines with no condition). Those that
# only repeat UnicodeData.txt's mapping, or map a code point to itself, add
# nothing. The conditional lines are the language-bound ones (lt, tr, az),
# which the root locale leaves out, and Final_Sigma, which the lower-casing
# applies in code.
file(STRINGS "${KR_UNICODE_DIR}/SpecialCasing.txt" kr_text
     REGEX "^[0-9A-F]+; [0-9A-F ]*; [0-9A-F ]*; [0-9A-F ]*; #")
set(kr_full_seen "")
foreach(kr_line IN LISTS kr_text)
  string(REGEX MATCH "^([0-9A-F]+); ([0-9A-F ]*);" kr_match "${kr_line}")
  set(kr_code ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" kr_lower)
  set(kr_simple ${kr_code})
  if(DEFINED kr_simple_lower_${kr_code})
    set(kr_simple ${kr_simple_lower_${kr_code}})
  endif()
  if(kr_lower STREQUAL kr_simple)
    continue()
  endif()
  string(REPLACE " " ";" kr_lower "${kr_lower}")
  list(LENGTH kr_lower kr_n)
  if(kr_n GREATER 3)
    message(FATAL_ERROR "unicode_tables.cmake: SpecialCasing.txt: U+${kr_code} lowers to more than 3 code points")
  endif()
  list(TRANSFORM kr_lower PREPEND "0x")
  string(REPLACE ";" ", " kr_lower "${kr_lower}")
  math(EXPR kr_cp "0x${kr_code}")
  list(APPEND kr_full_seen ${kr_cp})
  string(APPEND kr_rows_full "{0x${kr_code}, 0x${kr_code}, {${kr_lower}}, ${kr_n}},\n")
  math(EXPR kr_count_full "${kr_count_full} + 1")
endforeach()
set(kr_full_sorted ${kr_full_seen})
list(SORT kr_full_sorted COMPARE NATURAL)
if(NOT kr_full_sorted STREQUAL kr_full_seen)
  message(FATAL_ERROR "unicode_tables.cmake: SpecialCasing.txt: unconditional lines out of order")
endif()

# The one condition that is not a language's must be the rule the
# lower-casing applies in code (unicode_lower.cpp).
file(STRINGS "${KR_UNICODE_DIR}/SpecialCasing.txt" kr_text
     REGEX "^[0-9A-F]+; [0-9A-F ]*; [0-9A-F ]*; [0-9A-F ]*; [A-Z]")
list(LENGTH kr_text kr_n)
list(GET kr_text 0 kr_line)
if(NOT kr_n EQUAL 1 OR NOT kr_line MATCHES "^03A3; 03C2; 03A3; 03A3; Final_Sigma; #")
  message(FATAL_ERROR "unicode_tables.cmake: SpecialCasing.txt's context rules are not "
                      "Final_Sigma alone, which the lower-casing knows: ${kr_text}")
endif()

file(STRINGS "${KR_UNICODE_DIR}/DerivedCoreProperties.txt" kr_version LIMIT_COUNT 1)
string(REGEX REPLACE "^# DerivedCoreProperties-(.*)\\.txt$" "\\1" kr_version "${kr_version}")

set(kr_out "// Made by src/platform/unicode_tables.cmake from the Unicode Character
// Database ${kr_version} in ${KR_UNICODE_DIR}.
#include \"platform/unicode_tables.h\"

namespace kr::platform {
namespace {
")
set(kr_spans "")
foreach(kr_table IN ITEMS
    "XID_Start;CodePointRange;XID_START"
    "XID_Continue;CodePointRange;XID_CONTINUE"
    "Alphabetic;CodePointRange;ALPHABETIC"
    "Cased;CodePointRange;CASED"
    "Case_Ignorable;CodePointRange;CASE_IGNORABLE"
    "category;CategoryRange;GENERAL_CATEGORIES"
    "lower;LowerRun;SIMPLE_LOWER"
    "full;FullLower;FULL_LOWER")
  list(GET kr_table 0 kr_name)
  list(GET kr_table 1 kr_type)
  list(GET kr_table 2 kr_span)
  string(APPEND kr_out "// Rows: ${kr_count_${kr_name}}.\nconstexpr ${kr_type} k${kr_span}[] = {\n${kr_rows_${kr_name}}};\n")
  string(APPEND kr_spans "constinit const std::span<const ${kr_type}> ${kr_span}{k${kr_span}};\n")
endforeach()
string(APPEND kr_out "}  // namespace\n\n${kr_spans}\n}  // namespace kr::platform\n")
# Written every time: the build runs this only when an input changed, and an
# output older than its inputs would make it run again at every build.
file(WRITE "${KR_OUTPUT}" "${kr_out}")
