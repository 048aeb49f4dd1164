#include "base/held_secrets.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace monitoring {
namespace {

using Secrets = std::vector<std::string>;
using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

HeldSecretList& held() { return heldSecretList(); }

std::shared_ptr<const Secrets> snapshot() {
  auto& h = held();
  std::lock_guard lock(h.mu);
  return h.values;
}

// The spans of every occurrence of every held secret, found with one search
// over the text per secret (a run holds a handful).
void heldSpans(std::string_view text, const Secrets& secrets, Spans& spans) {
  for (const auto& secret : secrets) {
    for (std::size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, at + 1)) {
      spans.emplace_back(at, at + secret.size());
    }
  }
}

bool isBase64URL(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// The end of a run of base64url characters starting at i.
std::size_t runEnd(std::string_view text, std::size_t i) {
  while (i < text.size() && isBase64URL(text[i])) ++i;
  return i;
}

// The spans of the web tokens: "eyJ" where no base64url character comes
// before, its run, a dot, a second run that is not empty, a dot and the
// signature's run.
void tokenSpans(std::string_view text, Spans& spans) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t found = text.find("eyJ", i);
    if (found == std::string_view::npos) return;
    std::size_t end = runEnd(text, found);
    bool token = (found == 0 || !isBase64URL(text[found - 1])) && end < text.size() && text[end] == '.';
    if (token) {
      end = runEnd(text, end + 1);
      token = text[end - 1] != '.' && end < text.size() && text[end] == '.';
    }
    if (token) {
      end = runEnd(text, end + 1);
      spans.emplace_back(found, end);
      i = end;
    } else {
      i = found + 3;
    }
  }
}

// The text with every span replaced by `mask`; overlapping or adjacent spans
// become one mask.
std::string replaceSpans(std::string_view text, Spans& spans, std::string_view mask) {
  if (spans.empty()) return std::string(text);
  std::ranges::sort(spans);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < spans.size();) {
    auto [begin, end] = spans[i];
    for (++i; i < spans.size() && spans[i].first <= end; ++i) end = std::max(end, spans[i].second);
    out.append(text.substr(copied, begin - copied)).append(mask);
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

HeldSecretList& heldSecretList() {
  static HeldSecretList h;
  return h;
}

void HoldSecret(std::string_view value) {
  if (value.size() < kShortestHeldSecret) return;
  auto& h = held();
  std::lock_guard lock(h.mu);
  if (std::ranges::find(*h.values, value) != h.values->end()) return;
  auto values = std::make_shared<Secrets>(*h.values);
  values->emplace_back(value);
  h.values = std::move(values);
}

std::size_t LongestHeldSecret() {
  std::size_t longest = 0;
  for (const auto& secret : *snapshot()) longest = std::max(longest, secret.size());
  return longest;
}

bool ContainsHeldSecret(std::string_view text) {
  return std::ranges::any_of(*snapshot(), [text](const std::string& secret) {
    return text.find(secret) != std::string_view::npos;
  });
}

std::string MaskTokens(std::string_view text) {
  Spans spans;
  tokenSpans(text, spans);
  return replaceSpans(text, spans, kMaskedValue);
}

std::string MaskSecrets(std::string_view text) {
  Spans spans;
  heldSpans(text, *snapshot(), spans);
  tokenSpans(text, spans);
  return replaceSpans(text, spans, kMaskedValue);
}

}  // namespace monitoring
