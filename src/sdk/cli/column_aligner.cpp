#include "sdk/cli/column_aligner.hpp"

#include <algorithm>
#include <vector>

namespace monitoring::sdk::cli {
namespace {

// One line split at its tabs; the last cell is the text after the last tab
// and belongs to no column. `newline` tells whether the line was ended.
struct Line {
  std::vector<std::string_view> cells;
  bool newline = false;
  std::size_t columns() const { return cells.size() - 1; }
};

std::size_t widthOf(std::string_view s) {
  return static_cast<std::size_t>(std::ranges::count_if(s, [](char c) { return (c & 0xC0) != 0x80; }));
}

std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view body = text.substr(0, end);
    Line line;
    line.newline = end != std::string_view::npos;
    for (auto tab = body.find('\t'); tab != std::string_view::npos; tab = body.find('\t')) {
      line.cells.push_back(body.substr(0, tab));
      body.remove_prefix(tab + 1);
    }
    line.cells.push_back(body);
    text.remove_prefix(line.newline ? end + 1 : text.size());
    lines.push_back(std::move(line));
  }
  return lines;
}

class Aligner {
 public:
  Aligner(const std::vector<Line>& lines, std::size_t padding) : lines_(lines), padding_(padding) {}

  std::string Run() {
    format(0, lines_.size());
    return std::move(out_);
  }

 private:
  // Lays out lines [first, last) for the columns fixed so far: finds the
  // blocks that have a cell in the next column, fixes that column's width for
  // each block and recurses into it.
  void format(std::size_t first, std::size_t last) {
    const std::size_t column = widths_.size();
    std::size_t done = first;
    for (std::size_t i = first; i < last; ++i) {
      if (lines_[i].columns() <= column) continue;
      write(done, i);
      std::size_t width = 0;
      std::size_t end = i;
      for (; end < last && lines_[end].columns() > column; ++end)
        width = std::max(width, widthOf(lines_[end].cells[column]) + padding_);
      widths_.push_back(width);
      format(i, end);
      widths_.pop_back();
      done = end;
      i = end - 1;
    }
    write(done, last);
  }

  void write(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const Line& line = lines_[i];
      for (std::size_t j = 0; j < line.cells.size(); ++j) {
        out_ += line.cells[j];
        if (j < widths_.size() && j < line.columns())
          out_.append(widths_[j] - std::min(widths_[j], widthOf(line.cells[j])), ' ');
      }
      if (line.newline) out_ += '\n';
    }
  }

  const std::vector<Line>& lines_;
  std::size_t padding_;
  std::vector<std::size_t> widths_;
  std::string out_;
};

}  // namespace

std::string AlignColumns(std::string_view text, std::size_t padding) {
  const auto lines = splitLines(text);
  return Aligner(lines, padding).Run();
}

}  // namespace monitoring::sdk::cli
