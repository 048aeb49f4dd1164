#include <algorithm>
#include <utility>

#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/display_width.hpp"
#include "sdk/terminal/table.hpp"

namespace monitoring::sdk::terminal {
namespace {

std::vector<std::string> splitLines(const std::string& cell) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = cell.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(cell.substr(start));
      return lines;
    }
    lines.push_back(cell.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)), maxSizes_(headers_.size(), 0) {}

void PrintableTable::Add(std::vector<std::string> cells) {
  // The common row has single-line cells: stored as it came, without splitting.
  const bool multiLine = std::any_of(cells.begin(), cells.end(),
                                     [](const std::string& cell) { return cell.find('\n') != std::string::npos; });
  if (!multiLine) {
    if (!cells.empty()) store(std::move(cells));
    return;
  }
  std::vector<std::vector<std::string>> columns;
  columns.reserve(cells.size());
  std::size_t height = 0;
  for (const std::string& cell : cells) {
    columns.push_back(splitLines(cell));
    height = std::max(height, columns.back().size());
  }
  for (std::size_t i = 0; i < height; ++i) {
    std::vector<std::string> row;
    row.reserve(columns.size());
    for (auto& lines : columns) row.push_back(i < lines.size() ? std::move(lines[i]) : std::string());
    store(std::move(row));
  }
}

void PrintableTable::store(std::vector<std::string> row) {
  // Each cell's display width is measured here, once: it grows the column
  // and pads the cell when printed. Extra cells beyond the headers have no
  // column width to grow.
  for (std::size_t c = 0; c < row.size(); ++c) {
    const std::size_t width = DisplayWidth(row[c]);
    widths_.push_back(width);
    if (c < maxSizes_.size()) maxSizes_[c] = std::max(maxSizes_[c], width);
  }
  rows_.push_back(std::move(row));
}

void PrintableTable::Print() {
  std::vector<std::size_t> headerWidths;
  headerWidths.reserve(headers_.size());
  for (std::size_t c = 0; c < headers_.size(); ++c) {
    headerWidths.push_back(DisplayWidth(headers_[c]));
    maxSizes_[c] = std::max(maxSizes_[c], headerWidths.back());
  }
  if (!headerPrinted_) {
    std::string line;
    for (std::size_t c = 0; c < headers_.size(); ++c) appendCell(line, c, HeaderColor(headers_[c]), headerWidths[c]);
    line.push_back('\n');
    writer_ << line;
    headerPrinted_ = true;
  }
  // Colour sequences count no width, so a coloured cell pads like its text.
  std::string line;
  std::size_t next = 0;
  for (const auto& row : rows_) {
    line.clear();
    for (std::size_t c = 0; c < row.size(); ++c) {
      appendCell(line, c, c == 0 ? TableContentHeaderColor(row[c]) : row[c], widths_[next++]);
    }
    line.push_back('\n');
    writer_ << line;
  }
  rows_.clear();
  widths_.clear();
  writer_.flush();
}

void PrintableTable::appendCell(std::string& line, std::size_t column, const std::string& text,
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
