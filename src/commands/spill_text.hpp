#pragma once
// A long text that is written once from start to end and read once at the
// end (a listing's JSON, which is printed only when every page has come),
// held in memory up to a bound and beyond it in a temporary file that no
// other process can open: it has no name (opened without one, or removed at
// once), so it goes away with the process, even one that is killed.
//
// The text is appended to Tail() (the part still in memory); Settle() marks
// the end of what is final and moves the final text to the file once the
// memory holds more than the bound. Only the unsettled end can be taken
// back (Truncate). Where no file can be had or written, the text simply
// stays in memory.

#include <cstddef>
#include <ostream>
#include <string>

#include "base/error.hpp"
#include "os/files.hpp"

namespace monitoring::commands {

class SpillText {
 public:
  // 8 MiB: a few pages of the largest size, small beside 100,000 instances.
  static constexpr std::size_t kDefaultBound = std::size_t{8} << 20;

  explicit SpillText(std::size_t bound = kDefaultBound);
  ~SpillText();
  SpillText(const SpillText&) = delete;
  SpillText& operator=(const SpillText&) = delete;

  // The part of the text still in memory; append to it.
  std::string& Tail() { return tail_; }
  // Everything written so far is final.
  void Settle();
  // Cuts the unsettled end back to `size` bytes of the tail.
  void Truncate(std::size_t size);
  // Bytes moved to the file so far.
  std::size_t Spilled() const { return spilled_; }

  // Writes the whole text to `out`, the file's part first.
  Status WriteTo(std::ostream& out);

 private:
  std::size_t bound_;
  std::string tail_;
  std::size_t settled_ = 0;  // bytes of tail_ that are final
  os::File file_;
  bool fileFailed_ = false;
  std::size_t spilled_ = 0;
};

}  // namespace monitoring::commands
