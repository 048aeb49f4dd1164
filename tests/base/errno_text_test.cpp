/*
 * Checks that ErrnoText returns the C library's strerror text for an errno value, with only its
 * first letter lowered.
 */
#include "base/errno_text.hpp"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace monitoring {
namespace {

TEST(ErrnoText, TheSystemsTextWithALowerCaseFirstLetter) {
  EXPECT_EQ(ErrnoText(ENOENT), "no such file or directory");
  EXPECT_EQ(ErrnoText(EISDIR), "is a directory");
  // Only the first letter changes.
  const std::string system = std::strerror(EACCES);
  EXPECT_EQ(ErrnoText(EACCES).substr(1), system.substr(1));
}

}  // namespace
}  // namespace monitoring
