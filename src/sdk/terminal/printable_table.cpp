#include <algorithm>
#include <cstdint>
#include <utility>

#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/display_width.hpp"
#include "sdk/terminal/table.hpp"
#include "text/length_prefix.hpp"

namespace monitoring::sdk::terminal {
namespace {

// Printed lines go to the writer in blocks of about this size: one write per
// block instead of one per line.
constexpr std::size_t kWriteBlock = std::size_t{64} << 10;

std::vector<std::string_view> splitLines(std::string_view cell) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = cell.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(cell.substr(start));
      return lines;
    }
    lines.push_back(cell.substr(start, end - start));
    start = end + 1;
  }
}

// Blocks of the stored rows: about 1 MiB (a longer cell gets a block of its
// own size).
constexpr std::size_t kRowBlock = std::size_t{1} << 20;

// A cell's first number: its length, and two flags.
constexpr std::uint64_t kEndsRow = 1;
constexpr std::uint64_t kOwnWidth = 2;  // the display width follows
constexpr int kFlagBits = 2;

void write(std::ostream& writer, const std::string& block) {
  writer.write(block.data(), static_cast<std::streamsize>(block.size()));
}

}  // namespace

void Table::AddRow(std::span<const std::string_view> cells) { Add(std::vector<std::string>(cells.begin(), cells.end())); }

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)), maxSizes_(headers_.size(), 0) {}

void PrintableTable::Add(std::vector<std::string> cells) {
  const std::vector<std::string_view> views(cells.begin(), cells.end());
  AddRow(views);
}

void PrintableTable::AddRow(std::span<const std::string_view> cells) {
  // The common row has single-line cells: stored as it came, without splitting.
  const bool multiLine = std::any_of(cells.begin(), cells.end(),
                                     [](std::string_view cell) { return cell.find('\n') != std::string_view::npos; });
  if (!multiLine) {
    if (!cells.empty()) store(cells);
    return;
  }
  std::vector<std::vector<std::string_view>> columns;
  columns.reserve(cells.size());
  std::size_t height = 0;
  for (std::string_view cell : cells) {
    columns.push_back(splitLines(cell));
    height = std::max(height, columns.back().size());
  }
  std::vector<std::string_view> row(columns.size());
  for (std::size_t i = 0; i < height; ++i) {
    for (std::size_t c = 0; c < columns.size(); ++c) row[c] = i < columns[c].size() ? columns[c][i] : std::string_view();
    store(row);
  }
}

void PrintableTable::store(std::span<const std::string_view> row) {
  // Each cell's display width is measured here, once: it grows the column
  // and pads the cell when printed. Extra cells beyond the headers have no
  // column width to grow.
  for (std::size_t c = 0; c < row.size(); ++c) {
    const std::size_t width = DisplayWidth(row[c]);
    storeCell(row[c], width, c + 1 == row.size());
    if (c < maxSizes_.size()) maxSizes_[c] = std::max(maxSizes_[c], width);
  }
}

void PrintableTable::storeCell(std::string_view cell, std::size_t width, bool endsRow) {
  const std::size_t needed = 2 * text::kLongestLength + cell.size();
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < needed) {
    blocks_.emplace_back().reserve(std::max(kRowBlock, needed));
  }
  std::string& block = blocks_.back();
  const bool ownWidth = width != cell.size();
  text::AppendLength(block,
                     std::uint64_t{cell.size()} << kFlagBits | (ownWidth ? kOwnWidth : 0) | (endsRow ? kEndsRow : 0));
  if (ownWidth) text::AppendLength(block, width);
  block.append(cell);
}

void PrintableTable::Print() {
  std::vector<std::size_t> headerWidths;
  headerWidths.reserve(headers_.size());
  for (std::size_t c = 0; c < headers_.size(); ++c) {
    headerWidths.push_back(DisplayWidth(headers_[c]));
    maxSizes_[c] = std::max(maxSizes_[c], headerWidths.back());
  }
  std::string line;
  if (!headerPrinted_) {
    for (std::size_t c = 0; c < headers_.size(); ++c) appendCell(line, c, HeaderColor(headers_[c]), headerWidths[c]);
    line.push_back('\n');
    headerPrinted_ = true;
  }
  // Colour sequences count no width, so a coloured cell pads like its text.
  const bool coloured = ColorSwitch();
  line.reserve(kWriteBlock + 4096);
  std::size_t column = 0;
  for (const std::string& block : blocks_) {
    for (std::size_t at = 0; at < block.size();) {
      const std::uint64_t first = text::ReadLength(block, at);
      const std::size_t length = first >> kFlagBits;
      const std::size_t width = first & kOwnWidth ? text::ReadLength(block, at) : length;
      const std::string_view cell(block.data() + at, length);
      at += length;
      if (column == 0 && coloured) {
        appendCell(line, column, TableContentHeaderColor(cell), width);
      } else {
        appendCell(line, column, cell, width);
      }
      ++column;
      if (!(first & kEndsRow)) continue;
      column = 0;
      line.push_back('\n');
      if (line.size() >= kWriteBlock) {
        write(writer_, line);
        line.clear();
      }
    }
  }
  write(writer_, line);
  blocks_.clear();
  writer_.flush();
}

void PrintableTable::appendCell(std::string& line, std::size_t column, std::string_view text,
                                std::size_t width) const {
  line.append(text);
  // The last column, and any extra cell beyond it, is not padded.
  if (column + 1 < headers_.size() && maxSizes_[column] > width) line.append(maxSizes_[column] - width, ' ');
  line.append("   ");
}

std::unique_ptr<Table> NewTable(std::ostream& writer, std::vector<std::string> headers) {
  return std::make_unique<PrintableTable>(writer, std::move(headers));
}

}  // namespace monitoring::sdk::terminal
