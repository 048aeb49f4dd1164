#pragma once
// The secrets this run holds: the stored and renewed access and refresh
// tokens, the API key, the client secret and its Basic form. Whoever comes to
// hold one says so here, and every text a person or a file keeps (the HTTP
// trace, the messages, failure blocks, warnings and live line of the
// terminal) passes MaskSecrets last: every exact occurrence of each held
// secret is masked wherever it stands, and so is everything shaped like a
// JSON web token. It is the last line of defence behind the rules that mask
// by key, header and shape, for a secret a service echoes where no rule looks
// (an error text, a redirect's Location, a header of its own, a key spelled
// with escapes).
//
//   HoldSecret("r-1b2c3d4e5f");
//   MaskSecrets("bad token r-1b2c3d4e5f") -> "bad token [REDACTED]"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace monitoring {

// What a secret value is replaced by.
inline constexpr const char* kMaskedValue = "[REDACTED]";

// Values shorter than this are not held: a built-in, public client secret of
// two letters is no secret, and masking every "bx" would make the trace
// unreadable.
inline constexpr std::size_t kShortestHeldSecret = 8;

void HoldSecret(std::string_view value);
// The list of the held secrets. It is replaced, never changed in place, so
// that a reader keeps the one it took while a renewal holds a new token:
// every text shown takes a snapshot, and that costs a reference count, not a
// copy of the secrets.
struct HeldSecretList {
  std::mutex mu;
  std::shared_ptr<const std::vector<std::string>> values = std::make_shared<const std::vector<std::string>>();
};
HeldSecretList& heldSecretList();
// Forgets every held secret (tests).
inline void ForgetHeldSecrets() {
  auto& h = heldSecretList();
  std::lock_guard lock(h.mu);
  h.values = std::make_shared<const std::vector<std::string>>();
}
// The length of the longest held secret; 0 while none is held.
std::size_t LongestHeldSecret();

// Whether the text holds a held secret anywhere.
bool ContainsHeldSecret(std::string_view text);

// Every JSON web token ("eyJ...", three dot-separated base64url pieces)
// anywhere in the text: tokens in places no rule by key or header knows
// (paths, error bodies, headers), held or not.
std::string MaskTokens(std::string_view text);

// The final filter of every text shown or kept: held secrets and web tokens
// masked with kMaskedValue, overlapping or adjacent occurrences as one mask.
// One search per held secret and one for the token's start; a text without
// any is copied as it is.
std::string MaskSecrets(std::string_view text);

}  // namespace monitoring
