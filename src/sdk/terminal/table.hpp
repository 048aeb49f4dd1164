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
#include <cstdint>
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
  // A stored cell: the length of its text, its display width (measured once;
  // kWideCell stands for a width too large to hold, measured again when
  // printed) and whether it is the last cell of its row. Eight bytes a cell:
  // a listing's table holds hundreds of thousands of them.
  struct Cell {
    std::uint64_t length : 40;
    std::uint64_t width : 23;
    std::uint64_t endsRow : 1;
  };
  static constexpr std::uint64_t kWideCell = (std::uint64_t{1} << 23) - 1;

  void store(std::span<const std::string_view> row);
  void storeText(std::string_view text);
  void storeCell(Cell cell);
  void appendCell(std::string& line, std::size_t column, std::string_view text, std::size_t width) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<std::size_t> maxSizes_;
  // The rows added since the last Print, in blocks that are filled and never
  // moved: the texts of all cells one after another (a cell's text follows
  // the previous cell's in the same block, or starts the next block), and
  // the cells. A block is taken when the last one is full, so the table
  // touches only the memory its rows fill, and growing copies nothing.
  std::vector<std::string> texts_;
  std::vector<std::vector<Cell>> cells_;
};

std::unique_ptr<Table> NewTable(std::ostream& writer, std::vector<std::string> headers);

}  // namespace monitoring::sdk::terminal
