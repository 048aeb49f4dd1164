#pragma once
// A long text that is written once from start to end and read once at the
// end (a listing's JSON, which is printed only when every page has come),
// held in memory up to a bound and beyond it in a temporary file that no
// other process can open: it has no name (opened without one, or removed at
// once), so it goes away with the process, even one that is killed.
//
// The text is appended to Tail() (the part still in memory). Relieve(),
// called between complete pieces of the text, moves what memory holds to
// the file once it is more than the bound, so that memory never holds much
// more than the bound and a piece, however large the whole text grows. The
// text can be cut back to any length it had (Truncate), in the file too.
// Where no file can be had or written, the text simply stays in memory.
// The file bypasses the system's cache where it can: memory then also holds
// the last part of a block that is not yet full.

#include <cstddef>
#include <memory>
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

  // The part of the text still in memory; append to it. (Its first bytes
  // may be blanks that are not part of the text: only ever append.)
  std::string& Tail() { return tail_; }
  // Room for the text in memory to grow to `most` bytes without moving,
  // the next `soon` of them made ready at once.
  void Reserve(std::size_t most, std::size_t soon);
  // Bytes of the text in memory.
  std::size_t Held() const { return tail_.size() - pad_; }
  // The length of the whole text so far, wherever it is held.
  std::size_t Size() const { return spilled_ + Held(); }
  // Past the bound, moves the text in memory to the file. Only between
  // pieces that are written whole: what has moved is never changed again,
  // only cut off.
  void Relieve();
  // Cuts the whole text back to its first `size` bytes (a Size() it had).
  void Truncate(std::size_t size);
  // Bytes of the text held in the file.
  std::size_t Spilled() const { return spilled_; }
  std::size_t Bound() const { return bound_; }

  // Writes the whole text to `out`, the file's part first.
  Status WriteTo(std::ostream& out);

 private:
  struct FreeBounce {
    void operator()(char* bytes) const;
  };
  bool OpenFile();
  // Writes the first `size` bytes of the tail at the end of the file's part.
  bool WriteOut(std::size_t size);
  // Memory aligned for the uncached file's blocks.
  char* Bounce();

  std::size_t bound_;
  // Blanks before the text in tail_, so that the text starts on memory
  // aligned for the uncached file's writes, which then need no copy.
  std::size_t pad_ = 0;
  std::string tail_;
  os::File file_;
  bool direct_ = false;  // the file bypasses the system's cache: whole blocks only
  bool fileFailed_ = false;
  int readError_ = 0;        // a cut back that could not read its block back
  std::size_t spilled_ = 0;  // the text's first bytes, in the file
  std::size_t fileAt_ = 0;   // where the file's next write goes
  std::unique_ptr<char[], FreeBounce> bounce_;
};

}  // namespace monitoring::commands
