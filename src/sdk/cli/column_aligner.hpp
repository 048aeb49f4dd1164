#pragma once
// Aligns tab-separated columns of help output. Every cell that a tab ends is
// padded with blanks to the width of the widest cell of its column block plus
// `padding`; a column block is a run of consecutive lines that all have a
// cell in that column, so a line without tabs starts new blocks. Widths count
// characters (UTF-8 code points). The text after the last tab of a line is
// written as it is.

#include <string>
#include <string_view>

namespace monitoring::sdk::cli {

std::string AlignColumns(std::string_view text, std::size_t padding = 2);

}  // namespace monitoring::sdk::cli
