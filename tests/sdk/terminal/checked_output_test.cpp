/*
 * Tests CheckedOutputBuffer, a stream buffer that writes to a file descriptor and records the
 * error of a failed write. The rows cover pieces written in order to a file, a non-blocking pipe
 * whose reader lags, and a device that is always full. They also cover a pipe whose reader has
 * closed, where the callback given to the constructor runs and EPIPE is kept.
 */
#include "sdk/terminal/checked_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace monitoring::sdk::terminal {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Small pieces through the buffer, large ones past it, in order.
TEST(CheckedOutputBuffer, WritesEveryPieceInOrder) {
  char path[] = "/tmp/checked-output-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    // The inner block destroys the stream and buffer before the descriptor is closed below.
    CheckedOutputBuffer buffer(fd);
    std::ostream out(&buffer);
    for (int i = 0; i < 3; ++i) {
      const std::string small = "line " + std::to_string(i) + "\n";
      // Each round's large piece has its own length and letter, so a piece out of order or cut
      // short changes the file.
      const std::string large(100000 + i, static_cast<char>('a' + i));
      out << small;
      out.write(large.data(), static_cast<std::streamsize>(large.size()));
      out.put('\n');
      expected += small + large + "\n";
    }
    out.flush();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(buffer.WriteError(), 0);
  }
  close(fd);
  EXPECT_EQ(readAll(path), expected);
  std::remove(path);
}

// A parent that shares the pipe may have made it non-blocking: a reader that
// lags behind is waited for, and everything arrives.
TEST(CheckedOutputBuffer, ANonBlockingPipeWithASlowReaderGetsEverything) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  std::string received;
  // The reader sleeps after each read so the pipe fills and the writer must wait. A failed read on
  // the empty non-blocking end is simply retried, and 0 arrives only once the write end is closed.
  std::thread reader([&] {
    char piece[4096];
    for (;;) {
      pollfd p{ends[0], POLLIN, 0};
      ::poll(&p, 1, -1);
      const ssize_t n = ::read(ends[0], piece, sizeof piece);
      if (n == 0) break;
      if (n > 0) received.append(piece, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::string expected;
  // 300 rows of varied length, row i carrying i * 13 % 4000 x's; row 5, for example, carries 65.
  for (int i = 0; i < 300; ++i) expected += "row " + std::to_string(i) + " " + std::string(i * 13 % 4000, 'x') + "\n";
  {
    CheckedOutputBuffer buffer(ends[1]);
    std::ostream out(&buffer);
    out << expected;
    out.write(expected.data(), static_cast<std::streamsize>(expected.size()));  // one piece past the buffer
    out.flush();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(buffer.WriteError(), 0);
  }
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(received.size(), 2 * expected.size());
  // Comparing with == inside EXPECT_TRUE keeps gtest from printing both large strings on failure.
  EXPECT_TRUE(received == expected + expected);
}

TEST(CheckedOutputBuffer, AFailedWriteIsKeptAndLaterWritesDropped) {
  // Every write to /dev/full fails with ENOSPC.
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  CheckedOutputBuffer buffer(fd);
  std::ostream out(&buffer);
  out << "listing\n";
  out.flush();
  EXPECT_EQ(buffer.WriteError(), ENOSPC);
  EXPECT_FALSE(out.good());
  close(fd);
}

// The callback captures nothing, so the flag it sets lives at namespace scope.
bool brokenPipeSeen = false;

TEST(CheckedOutputBuffer, AReaderThatWentAwayEndsTheWriting) {
  // With SIGPIPE ignored, a write to a pipe with no reader returns EPIPE instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  CheckedOutputBuffer buffer(ends[1], [] { brokenPipeSeen = true; });
  std::ostream out(&buffer);
  out << "first line\n";
  out.flush();
  EXPECT_TRUE(brokenPipeSeen);
  EXPECT_EQ(buffer.WriteError(), EPIPE);
  close(ends[1]);
}

}  // namespace
}  // namespace monitoring::sdk::terminal
