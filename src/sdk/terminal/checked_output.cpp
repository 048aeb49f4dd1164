#include "sdk/terminal/checked_output.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "os/console.hpp"
#include "sdk/terminal/console.hpp"
#include "sdk/terminal/live_line.hpp"

namespace monitoring::sdk::terminal {
namespace {

[[noreturn]] void endForBrokenPipe() { std::_Exit(1); }
// A reader of standard error that went away: later writes are dropped, as
// the stream did before.
void keepGoingOnBrokenPipe() {}

CheckedOutputBuffer* checkedStandardOutput = nullptr;
CheckedOutputBuffer* checkedStandardError = nullptr;

}  // namespace

CheckedOutputBuffer::CheckedOutputBuffer(int fd, BrokenPipe onBrokenPipe)
    : fd_(fd),
      terminal_(isTerminalFd(fd)),
      onBrokenPipe_(onBrokenPipe ? onBrokenPipe : endForBrokenPipe),
      fatalBrokenPipe_(onBrokenPipe == nullptr) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

CheckedOutputBuffer::~CheckedOutputBuffer() { drain(); }

bool CheckedOutputBuffer::writeAll(const char* data, std::size_t size) {
  if (error_ != 0) return false;
  StandardWrite onScreen(terminal_);
  onScreen.Wrote(std::string_view(data, size));
  if (auto written = os::WriteAll(fd_, std::string_view(data, size)); !written) {
    error_ = written.error();
    if (error_ == EPIPE) onBrokenPipe_();
    return false;
  }
  return true;
}

bool CheckedOutputBuffer::drain() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + sizeof buffer_);
  // After a failure what is still buffered is dropped, not retried.
  return pending == 0 || writeAll(buffer_, pending);
}

CheckedOutputBuffer::int_type CheckedOutputBuffer::overflow(int_type ch) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

std::streamsize CheckedOutputBuffer::xsputn(const char* data, std::streamsize size) {
  const auto room = epptr() - pptr();
  if (size <= room) {
    std::memcpy(pptr(), data, static_cast<std::size_t>(size));
    pbump(static_cast<int>(size));
    return size;
  }
  // A large piece (a listing's JSON) goes out as it is, not through the buffer.
  if (!drain() || !writeAll(data, static_cast<std::size_t>(size))) return 0;
  return size;
}

int CheckedOutputBuffer::sync() {
  if (!drain()) return -1;
  // A flush marks the end of a piece (a page of a listing): when nobody
  // reads any more, the command ends now, as the next write would end it,
  // instead of fetching what nobody will read first.
  if (fatalBrokenPipe_ && os::PipeReaderGone(fd_)) {
    error_ = EPIPE;
    // What a write into that pipe would have brought.
    os::RaiseBrokenPipe();
    onBrokenPipe_();
    return -1;
  }
  return 0;
}

void UseCheckedStandardOutput() {
  if (checkedStandardOutput) return;
  // Never destroyed: std::cout is flushed once more after every static
  // object is gone, and must still find its buffer then.
  checkedStandardOutput = new CheckedOutputBuffer(os::kStandardOutput);
  std::cout.rdbuf(checkedStandardOutput);
  // std::cerr keeps its unitbuf: each output operation still reaches the
  // file at once.
  checkedStandardError = new CheckedOutputBuffer(os::kStandardError, keepGoingOnBrokenPipe);
  std::cerr.rdbuf(checkedStandardError);
}

int StandardOutputError() {
  if (!checkedStandardOutput) return 0;
  std::cout.flush();
  return checkedStandardOutput->WriteError();
}

}  // namespace monitoring::sdk::terminal
