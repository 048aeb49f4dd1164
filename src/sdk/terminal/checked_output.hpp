#pragma once
// Standard output written straight to its file descriptor with every write
// checked. Scripts act on the exit status: a listing that went nowhere (a
// full disk, a closed pipe) must not end with 0 as if it had been written.
//
// A reader that went away (EPIPE, seen when SIGPIPE is ignored) ends the
// process at once with status 1 and no message: there is nobody left to
// tell, and the rest of a listing would only be thrown away. A flush asks
// whether the reader is still there even when it had nothing to write, so a
// listing that streams its pages stops after the page a reader such as
// `head` left on, not a page later. Any other
// failure is kept; later writes are dropped, and the caller reports the
// reason once the command is over (WriteError).
//
// Every write first erases the live progress line, if one shows
// (live_line.hpp), and keeps it away while the write runs; standard error
// goes through such a buffer too, with a closed reader only ending its
// writes.

#include <streambuf>

namespace monitoring::sdk::terminal {

class CheckedOutputBuffer : public std::streambuf {
 public:
  // What happens on EPIPE; the default ends the process with status 1.
  using BrokenPipe = void (*)();

  explicit CheckedOutputBuffer(int fd, BrokenPipe onBrokenPipe = nullptr);
  ~CheckedOutputBuffer() override;
  CheckedOutputBuffer(const CheckedOutputBuffer&) = delete;
  CheckedOutputBuffer& operator=(const CheckedOutputBuffer&) = delete;

  // The error number of the first failed write, 0 while none failed.
  int WriteError() const { return error_; }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  bool writeAll(const char* data, std::size_t size);
  bool drain();

  int fd_;
  bool terminal_;  // the file descriptor is a terminal
  BrokenPipe onBrokenPipe_;
  // A reader that went away ends the process: a flush then also asks
  // whether the reader is still there.
  bool fatalBrokenPipe_;
  int error_ = 0;
  char buffer_[64 * 1024];
};

// Puts a CheckedOutputBuffer under std::cout (process-wide, once), and one
// under std::cerr whose broken pipe is not fatal: nothing is left to say to a
// reader of errors that went away, but the command's outcome still counts.
void UseCheckedStandardOutput();
// Flushes std::cout and answers the error number of the first failed write
// to standard output, 0 when everything written arrived (or when standard
// output is not checked).
int StandardOutputError();

}  // namespace monitoring::sdk::terminal
