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
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace monitoring::sdk::terminal {

class Table {
 public:
  virtual ~Table() = default;
  // One logical row; a cell holding "\n" continues on the following lines.
  virtual void Add(std::vector<std::string> cells) = 0;
  // The same row from texts the caller keeps: the table copies what it
  // needs, so a long listing builds no string per cell.
  virtual void AddRow(std::span<const std::string_view> cells);
  // Writes the header line (first call only) and the rows added since the last Print.
  virtual void Print() = 0;
};

class PrintableTable : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers);
  void Add(std::vector<std::string> cells) override;
  void AddRow(std::span<const std::string_view> cells) override;
  void Print() override;

 private:
  void store(std::span<const std::string_view> row);
  void storeCell(std::string_view cell, std::size_t width, bool endsRow);
  void appendCell(std::string& line, std::size_t column, std::string_view text, std::size_t width) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<std::size_t> maxSizes_;
  // The rows added since the last Print, cell after cell, in blocks that are
  // filled and never moved: each cell is a short header (its length, whether
  // it ends its row and, when it differs from the length, its display width,
  // measured once) followed by its text, and lies whole in one block. A block
  // is taken when the last one is full, so the table touches only the memory
  // its rows fill (a plain short cell costs one byte more than its text), and
  // growing copies nothing.
  std::vector<std::string> blocks_;
};

std::unique_ptr<Table> NewTable(std::ostream& writer, std::vector<std::string> headers);

}  // namespace monitoring::sdk::terminal
