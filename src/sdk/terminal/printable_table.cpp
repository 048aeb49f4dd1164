#include <algorithm>
#include <cstdint>
#include <utility>

#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/display_width.hpp"
#include "sdk/terminal/table.hpp"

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

// Blocks of the stored rows: about 1 MiB of text (a longer cell gets a block
// of its own size), and 64 Ki cells (512 KiB).
constexpr std::size_t kTextBlock = std::size_t{1} << 20;
constexpr std::size_t kCellBlock = std::size_t{64} << 10;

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
    const std::string_view text = row[c];
    const std::size_t width = DisplayWidth(text);
    storeText(text);
    storeCell({text.size(), std::min<std::uint64_t>(width, kWideCell), c + 1 == row.size()});
    if (c < maxSizes_.size()) maxSizes_[c] = std::max(maxSizes_[c], width);
  }
}

void PrintableTable::storeText(std::string_view text) {
  if (text.empty()) return;
  if (texts_.empty() || texts_.back().size() + text.size() > texts_.back().capacity()) {
    texts_.emplace_back().reserve(std::max(kTextBlock, text.size()));
  }
  texts_.back().append(text);
}

void PrintableTable::storeCell(Cell cell) {
  if (cells_.empty() || cells_.back().size() == kCellBlock) cells_.emplace_back().reserve(kCellBlock);
  cells_.back().push_back(cell);
}

void PrintableTable::Print() {
  std::vector<std::size_t> headerWidths;
  headerWidths.reserve(headers_.size());
  for (std::size_t c = 0; c < headers_.size(); ++c) {
    headerWidths.push_back(DisplayWidth(headers_[c]));
    maxSizes_[c] = std::max(maxSizes_[c], headerWidths.back());
  }
  std::string block;
  if (!headerPrinted_) {
    for (std::size_t c = 0; c < headers_.size(); ++c) appendCell(block, c, HeaderColor(headers_[c]), headerWidths[c]);
    block.push_back('\n');
    headerPrinted_ = true;
  }
  // Colour sequences count no width, so a coloured cell pads like its text.
  const bool coloured = ColorSwitch();
  block.reserve(kWriteBlock + 4096);
  // Where the next cell's text starts: a cell that does not fit in the rest
  // of its block was stored at the start of the next one.
  std::size_t textBlock = 0;
  std::size_t offset = 0;
  std::size_t column = 0;
  for (const std::vector<Cell>& cells : cells_) {
    for (const Cell cell : cells) {
      std::string_view text;
      if (cell.length > 0) {
        if (offset + cell.length > texts_[textBlock].size()) {
          ++textBlock;
          offset = 0;
        }
        text = std::string_view(texts_[textBlock].data() + offset, cell.length);
        offset += cell.length;
      }
      const std::size_t width = cell.width == kWideCell ? DisplayWidth(text) : cell.width;
      if (column == 0 && coloured) {
        appendCell(block, column, TableContentHeaderColor(text), width);
      } else {
        appendCell(block, column, text, width);
      }
      ++column;
      if (!cell.endsRow) continue;
      column = 0;
      block.push_back('\n');
      if (block.size() >= kWriteBlock) {
        write(writer_, block);
        block.clear();
      }
    }
  }
  write(writer_, block);
  texts_.clear();
  cells_.clear();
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
