#include "commands/spill_text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace monitoring::commands {
namespace {

// The file is written, read back and the text written out 64 KiB at a
// time (the output is often a file too). The system takes a file's memory
// in blocks as large as each write (up to 2 MiB), and large free blocks are
// the ones a virtual machine hands back to its host and pays dearly to touch
// again: 216 MB written in pieces of 8 MiB took 0.45-0.6 s of system time on
// the reference machine, in pieces of 64 KiB 0.05-0.08 s. The extra calls
// cost nothing beside that (3,500 for 216 MB).
constexpr std::size_t kWritePiece = std::size_t{64} << 10;

}  // namespace

SpillText::SpillText(std::size_t bound) : bound_(bound) {}

SpillText::~SpillText() = default;

void SpillText::Relieve() {
  if (tail_.size() <= bound_ || fileFailed_) return;
  if (!file_.IsOpen()) {
    auto made = os::CreateNamelessTemporary();
    if (made) file_ = std::move(*made);
  }
  auto write = [&]() -> bool {
    if (!file_.IsOpen()) return false;
    // After a cut back into the file, its next bytes replace what was cut.
    if (fileAt_ != spilled_ && !file_.Seek(spilled_)) return false;
    fileAt_ = spilled_;
    for (std::size_t at = 0; at < tail_.size(); at += kWritePiece) {
      const std::size_t piece = std::min(kWritePiece, tail_.size() - at);
      if (!file_.WriteAll(std::string_view(tail_.data() + at, piece))) return false;
      fileAt_ += piece;
    }
    return true;
  };
  // Without a file, or after a failed write (which the file may hold in
  // part: only the bytes before it are ever read back), the text stays in
  // memory, as it would without a bound.
  if (!write()) {
    fileFailed_ = true;
    return;
  }
  spilled_ += tail_.size();
  // The memory is kept for the text still to come.
  tail_.clear();
}

void SpillText::Truncate(std::size_t size) {
  if (size >= Size()) return;
  if (size >= spilled_) {
    tail_.resize(size - spilled_);
    return;
  }
  tail_.clear();
  spilled_ = size;
}

Status SpillText::WriteTo(std::ostream& out) {
  if (spilled_ > 0) {
    auto readFailed = [](int error) {
      return Fail(std::string("could not read the listing back: ") + std::strerror(error));
    };
    if (auto rewound = file_.Seek(0); !rewound) return readFailed(rewound.error());
    fileAt_ = 0;
    std::vector<char> chunk(kWritePiece);
    std::size_t left = spilled_;
    while (left > 0) {
      auto got = file_.Read(chunk.data(), left < chunk.size() ? left : chunk.size());
      if (!got) return readFailed(got.error());
      if (*got == 0) return readFailed(EIO);
      out.write(chunk.data(), static_cast<std::streamsize>(*got));
      left -= *got;
      fileAt_ += *got;
    }
  }
  for (std::size_t at = 0; at < tail_.size(); at += kWritePiece) {
    out.write(tail_.data() + at, static_cast<std::streamsize>(std::min(kWritePiece, tail_.size() - at)));
  }
  return {};
}

}  // namespace monitoring::commands
