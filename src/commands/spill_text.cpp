#include "commands/spill_text.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

namespace monitoring::commands {

SpillText::SpillText(std::size_t bound) : bound_(bound) {}

SpillText::~SpillText() = default;

void SpillText::Settle() {
  settled_ = tail_.size();
  if (settled_ <= bound_ || fileFailed_) return;
  if (!file_.IsOpen()) {
    auto made = os::CreateNamelessTemporary();
    if (made) file_ = std::move(*made);
  }
  // Without a file, or after a failed write (which the file may hold in
  // part: only the bytes before it are ever read back), the text stays in
  // memory, as it would without a bound.
  if (!file_.IsOpen() || !file_.WriteAll(std::string_view(tail_.data(), settled_))) {
    fileFailed_ = true;
    return;
  }
  spilled_ += settled_;
  // The memory is kept for the next pages.
  tail_.clear();
  settled_ = 0;
}

void SpillText::Truncate(std::size_t size) {
  if (size < settled_) size = settled_;
  if (size < tail_.size()) tail_.resize(size);
}

Status SpillText::WriteTo(std::ostream& out) {
  if (spilled_ > 0) {
    auto readFailed = [](int error) {
      return Fail(std::string("could not read the listing back: ") + std::strerror(error));
    };
    if (auto rewound = file_.SeekToStart(); !rewound) return readFailed(rewound.error());
    std::vector<char> chunk(std::size_t{1} << 20);
    std::size_t left = spilled_;
    while (left > 0) {
      auto got = file_.Read(chunk.data(), left < chunk.size() ? left : chunk.size());
      if (!got) return readFailed(got.error());
      if (*got == 0) return readFailed(EIO);
      out.write(chunk.data(), static_cast<std::streamsize>(*got));
      left -= *got;
    }
  }
  out.write(tail_.data(), static_cast<std::streamsize>(tail_.size()));
  return {};
}

}  // namespace monitoring::commands
