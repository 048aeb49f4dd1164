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
    rows_.push_back(std::move(row));
  }
}

void PrintableTable::measure(const std::vector<std::string>& row) {
  // Extra cells beyond the headers have no column width to grow.
  const std::size_t n = std::min(row.size(), maxSizes_.size());
  for (std::size_t c = 0; c < n; ++c) maxSizes_[c] = std::max(maxSizes_[c], DisplayWidth(row[c]));
}

void PrintableTable::Print() {
  for (const auto& row : rows_) measure(row);
  measure(headers_);
  if (!headerPrinted_) {
    printRow(headers_, true);
    headerPrinted_ = true;
  }
  for (const auto& row : rows_) printRow(row, false);
  rows_.clear();
  writer_.flush();
}

void PrintableTable::printRow(const std::vector<std::string>& row, bool isHeader) {
  std::string line;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (isHeader) {
      appendCell(line, c, HeaderColor(row[c]));
    } else if (c == 0) {
      appendCell(line, c, TableContentHeaderColor(row[c]));
    } else {
      appendCell(line, c, row[c]);
    }
  }
  line.push_back('\n');
  writer_ << line;
}

void PrintableTable::appendCell(std::string& line, std::size_t column, const std::string& text) const {
  line.append(text);
  // The last column, and any extra cell beyond it, is not padded.
  if (column + 1 < headers_.size()) {
    const std::size_t width = DisplayWidth(text);
    if (maxSizes_[column] > width) line.append(maxSizes_[column] - width, ' ');
  }
  line.append("   ");
}

std::unique_ptr<Table> NewTable(std::ostream& writer, std::vector<std::string> headers) {
  return std::make_unique<PrintableTable>(writer, std::move(headers));
}

}  // namespace monitoring::sdk::terminal
