#include "os/platform.hpp"

#include <gtest/gtest.h>

#include <string>

namespace monitoring::os {
namespace {

// The names the User-Agent carries are the build's own: this test program
// is built for the same system and processor as the plugin.
TEST(Platform, NamesTheSystemAndProcessorOfTheBuild) {
#if defined(_WIN32)
  EXPECT_STREQ(SystemName(), "windows");
#elif defined(__linux__)
  EXPECT_STREQ(SystemName(), "linux");
#endif
#if defined(__x86_64__)
  EXPECT_STREQ(ArchitectureName(), "amd64");
#endif
}

}  // namespace
}  // namespace monitoring::os
