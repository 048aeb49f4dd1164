#pragma once
// The secrets this run holds: the stored and renewed access and refresh
// tokens, the API key, the client secret and its Basic form. Whoever comes to
// hold one says so here, and what writes text a person or a file keeps (the
// HTTP trace) masks every exact occurrence of each, wherever it stands: the
// last line of defence behind the rules that mask by key, header and shape,
// for a secret a service echoes where no rule looks (an error text, a header
// of its own, a key spelled with escapes).
//
//   HoldSecret("r-1b2c3d4e5f");
//   MaskHeldSecrets("bad token r-1b2c3d4e5f", "[REDACTED]") -> "bad token [REDACTED]"

#include <string>
#include <string_view>

namespace monitoring {

// Values shorter than this are not held: a built-in, public client secret of
// two letters is no secret, and masking every "bx" would make the trace
// unreadable.
inline constexpr std::size_t kShortestHeldSecret = 8;

void HoldSecret(std::string_view value);
// Forgets every held secret (tests).
void ForgetHeldSecrets();

// Every occurrence of a held secret replaced by `mask`; overlapping or
// adjacent occurrences become one mask.
std::string MaskHeldSecrets(std::string_view text, std::string_view mask);
// Whether the text holds a held secret anywhere.
bool ContainsHeldSecret(std::string_view text);

}  // namespace monitoring
