#pragma once
// Aligned text tables: a bold header line and one line per row, columns
// padded to their widest cell (display width: grapheme clusters, East Asian
// Width, colour sequences counting zero) and followed by three blanks.
//
//   auto table = ui.Table({"Name", "State"});
//   table->Add({"alpha", "active"});
//   table->Print();
//
// A row with more cells than headers prints its extra cells unpadded (like
// the last column), so nothing the caller added is lost; they do not widen
// any column.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace monitoring::sdk::terminal {

class Table {
 public:
  virtual ~Table() = default;
  // One logical row; a cell holding "\n" continues on the following lines.
  virtual void Add(std::vector<std::string> cells) = 0;
  // Writes the header line (first call only) and the rows added since the last Print.
  virtual void Print() = 0;
};

class PrintableTable : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers);
  void Add(std::vector<std::string> cells) override;
  void Print() override;

 private:
  void store(std::vector<std::string> row);
  void appendCell(std::string& line, std::size_t column, const std::string& text, std::size_t width) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<std::size_t> maxSizes_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::size_t> widths_;  // display width of every stored cell, row after row
};

std::unique_ptr<Table> NewTable(std::ostream& writer, std::vector<std::string> headers);

}  // namespace monitoring::sdk::terminal
