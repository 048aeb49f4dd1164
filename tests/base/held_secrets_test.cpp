/*
 * Tests the shared held-secret registry and the maskers built on it. HoldSecret adds to state that
 * all tests share, so the fixture clears that state before and after each test. The tests check
 * that MaskSecrets replaces each held secret and each token-shaped run with [REDACTED], that
 * MaskTokens works by shape alone, and that LongestHeldSecret reports the longest held length.
 */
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
  HoldSecret("cXG9w7ZbenC0XSFibHSj");
  HoldSecret("bx");  // too short to be a secret: kept, or every "bx" would go
  HoldSecret("r-1b2c3d4e5f");  // held once
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"none", "nothing here, bx", "nothing here, bx"},
      {"in a header and a body", "X-Echo: r-1b2c3d4e5f\n{\"m\":\"token r-1b2c3d4e5f!\"}",
       "X-Echo: [REDACTED]\n{\"m\":\"token [REDACTED]!\"}"},
      {"two secrets side by side become one mask", "r-1b2c3d4e5fcXG9w7ZbenC0XSFibHSj.", "[REDACTED]."},
      {"at both ends", "r-1b2c3d4e5f and r-1b2c3d4e5f", "[REDACTED] and [REDACTED]"},
      {"a prefix is not the secret", "r-1b2c3d4e5", "r-1b2c3d4e5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MaskSecrets(c.in), c.want);
    // A text counts as holding a secret exactly when masking changed it; the "none" case is left
    // unchanged and so holds none.
    EXPECT_EQ(ContainsHeldSecret(c.in), c.in != c.want);
  }
}

TEST_F(HeldSecretsTest, OverlappingOccurrencesAreMaskedWhole) {
  HoldSecret("abababab");
  // The secret occurs at offsets 1 and 3, overlapping, and one mask covers their union, offsets 1
  // to 10.
  EXPECT_EQ(MaskSecrets("xabababababy"), "x[REDACTED]y");
}

TEST_F(HeldSecretsTest, TheLongestHeldSecretBoundsWhatCanStraddleACut) {
  // Nothing is held yet, so the length is zero.
  EXPECT_EQ(LongestHeldSecret(), 0u);
  HoldSecret("r-1b2c3d4e5f");
  HoldSecret("abcdefgh");
  HoldSecret("bx");
  // 12 is the length of "r-1b2c3d4e5f"; the shorter secrets do not change the maximum.
  EXPECT_EQ(LongestHeldSecret(), 12u);
}

TEST_F(HeldSecretsTest, WebTokensAreMaskedByTheirShape) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"anywhere in text", "bad token eyJa.eyJb.sig-_1, and eyJnot a token", "bad token [REDACTED], and eyJnot a token"},
      {"an empty signature is a token still", "t=eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0.", "t=[REDACTED]"},
      {"two pieces are no token", "eyJa.eyJb", "eyJa.eyJb"},
      {"an empty middle piece is no token", "eyJa..sig", "eyJa..sig"},
      {"inside a longer word it is no token", "xeyJa.b.c", "xeyJa.b.c"},
      {"two tokens in a row", "eyJa.b.c.eyJd.e.f", "[REDACTED].[REDACTED]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As these cases show, a token is three dot-separated pieces whose first starts with eyJ at a
    // word start, whose middle is not empty and whose signature may be empty.
    EXPECT_EQ(MaskTokens(c.in), c.want);
  }
}

// The final filter of shown texts: what the run holds and what looks like a
// web token, wherever either stands; a text without any stays as it is.
TEST_F(HeldSecretsTest, TheFinalFilterMasksHeldSecretsAndWebTokens) {
  HoldSecret("r-1b2c3d4e5f");
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"a text without secrets", "Listing service instances… 3,000 found", "Listing service instances… 3,000 found"},
      {"a token service repeating the refresh token", "refresh token r-1b2c3d4e5f is not valid",
       "refresh token [REDACTED] is not valid"},
      {"a redirect carrying both", "redirect to \"https://x/?r=r-1b2c3d4e5f&a=eyJh.eyJi.c2ln\"",
       "redirect to \"https://x/?r=[REDACTED]&a=[REDACTED]\""},
      {"a held secret inside a token is one mask", "eyJh.r-1b2c3d4e5f.sig", "[REDACTED]"},
      {"an empty text", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A held secret inside a token shape disappears into the single mask of the token.
    EXPECT_EQ(MaskSecrets(c.in), c.want);
  }
}

}  // namespace
}  // namespace monitoring
