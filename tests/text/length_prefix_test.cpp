// Texts after their lengths: every length reads back, at the size the
// encoding promises, and texts of any bytes follow one another.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "text/length_prefix.hpp"

namespace monitoring::text {
namespace {

TEST(LengthPrefix, EveryLengthReadsBackFromItsBytes) {
  struct Case {
    std::uint64_t value;
    std::size_t bytes;
  } cases[] = {
      {0, 1},          {1, 1},           {127, 1},           {128, 2},
      {16383, 2},      {16384, 3},       {std::uint64_t{1} << 32, 5},
      {std::numeric_limits<std::uint64_t>::max(), kLongestLength},
  };
  // One after another in one buffer, as a table stores them.
  std::string buffer;
  for (const auto& c : cases) {
    const std::size_t before = buffer.size();
    AppendLength(buffer, c.value);
    EXPECT_EQ(buffer.size() - before, c.bytes) << c.value;
  }
  std::size_t at = 0;
  for (const auto& c : cases) EXPECT_EQ(ReadLength(buffer, at), c.value);
  EXPECT_EQ(at, buffer.size());
}

TEST(LengthPrefix, TextsOfAnyBytesFollowOneAnother) {
  const std::string texts[] = {"", "plain", std::string("\0\x80\xff", 3), std::string(300, '\x80'), ""};
  std::string buffer;
  for (const auto& t : texts) AppendText(buffer, t);
  std::size_t at = 0;
  for (const auto& t : texts) EXPECT_EQ(ReadText(buffer, at), t);
  EXPECT_EQ(at, buffer.size());
}

}  // namespace
}  // namespace monitoring::text
