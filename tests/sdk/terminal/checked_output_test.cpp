#include "sdk/terminal/checked_output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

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
    CheckedOutputBuffer buffer(fd);
    std::ostream out(&buffer);
    for (int i = 0; i < 3; ++i) {
      const std::string small = "line " + std::to_string(i) + "\n";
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

TEST(CheckedOutputBuffer, AFailedWriteIsKeptAndLaterWritesDropped) {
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

bool brokenPipeSeen = false;

TEST(CheckedOutputBuffer, AReaderThatWentAwayEndsTheWriting) {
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
