# cmake -DINPUT=EastAsianWidth.txt -DOUTPUT=table.cpp -P generate_ambiguous_width_table.cmake
#
# Writes the code point ranges of East Asian Width class "A" (Ambiguous) as a
# sorted C++ array, merging ranges that touch.
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DINPUT=<EastAsianWidth.txt> -DOUTPUT=<file.cpp> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

file(STRINGS ${INPUT} lines REGEX "^[0-9A-Fa-f]+(\\.\\.[0-9A-Fa-f]+)? *; *A[ \t#]")

set(entries "")
set(have_range FALSE)
set(previous_last -2)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-Fa-f]+)(\\.\\.([0-9A-Fa-f]+))?" _ "${line}")
  set(first_hex ${CMAKE_MATCH_1})
  set(last_hex ${CMAKE_MATCH_3})
  if("${last_hex}" STREQUAL "")
    set(last_hex ${first_hex})
  endif()
  math(EXPR first "0x${first_hex}")
  math(EXPR last "0x${last_hex}")
  if(first LESS_EQUAL previous_last)
    message(FATAL_ERROR "${INPUT}: ambiguous ranges are not in ascending order at ${line}")
  endif()
  math(EXPR touching "${previous_last} + 1")
  if(have_range AND first EQUAL touching)
    set(range_last ${last})
  else()
    if(have_range)
      math(EXPR a "${range_first}" OUTPUT_FORMAT HEXADECIMAL)
      math(EXPR b "${range_last}" OUTPUT_FORMAT HEXADECIMAL)
      string(APPEND entries "    {${a}, ${b}},\n")
    endif()
    set(range_first ${first})
    set(range_last ${last})
    set(have_range TRUE)
  endif()
  set(previous_last ${last})
endforeach()
if(NOT have_range)
  message(FATAL_ERROR "${INPUT}: no East Asian Ambiguous ranges found")
endif()
math(EXPR a "${range_first}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR b "${range_last}" OUTPUT_FORMAT HEXADECIMAL)
string(APPEND entries "    {${a}, ${b}},\n")

file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT} by generate_ambiguous_width_table.cmake; do not edit.
#include \"sdk/terminal/east_asian_width.hpp\"

namespace monitoring::sdk::terminal::detail {

const CodePointRange kAmbiguousRanges[] = {
${entries}};
const std::size_t kAmbiguousRangeCount = sizeof(kAmbiguousRanges) / sizeof(kAmbiguousRanges[0]);

}  // namespace monitoring::sdk::terminal::detail
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
