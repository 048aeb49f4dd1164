#include "base/held_secrets.hpp"

#include <gtest/gtest.h>

namespace monitoring {
namespace {

class HeldSecretsTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetHeldSecrets(); }
  void TearDown() override { ForgetHeldSecrets(); }
};

TEST_F(HeldSecretsTest, EveryExactOccurrenceIsMaskedWherever) {
  HoldSecret("r-1b2c3d4e5f");
  HoldSecret("cXY6c2VjcmV0LXZhbHVl");
  HoldSecret("bx");  // too short to be a secret: kept, or every "bx" would go
  HoldSecret("r-1b2c3d4e5f");  // held once
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"none", "nothing here, bx", "nothing here, bx"},
      {"in a header and a body", "X-Echo: r-1b2c3d4e5f\n{\"m\":\"token r-1b2c3d4e5f!\"}",
       "X-Echo: #\n{\"m\":\"token #!\"}"},
      {"two secrets side by side become one mask", "r-1b2c3d4e5fcXY6c2VjcmV0LXZhbHVl.", "#."},
      {"at both ends", "r-1b2c3d4e5f and r-1b2c3d4e5f", "# and #"},
      {"a prefix is not the secret", "r-1b2c3d4e5", "r-1b2c3d4e5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MaskHeldSecrets(c.in, "#"), c.want);
    EXPECT_EQ(ContainsHeldSecret(c.in), c.in != c.want);
  }
}

TEST_F(HeldSecretsTest, OverlappingOccurrencesAreMaskedWhole) {
  HoldSecret("abababab");
  EXPECT_EQ(MaskHeldSecrets("xabababababy", "#"), "x#y");
}

}  // namespace
}  // namespace monitoring
