#include "base/held_secrets.hpp"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace monitoring {
namespace {

struct Held {
  std::mutex mu;
  std::vector<std::string> values;
};

Held& held() {
  static Held h;
  return h;
}

std::vector<std::string> snapshot() {
  auto& h = held();
  std::lock_guard lock(h.mu);
  return h.values;
}

}  // namespace

void HoldSecret(std::string_view value) {
  if (value.size() < kShortestHeldSecret) return;
  auto& h = held();
  std::lock_guard lock(h.mu);
  if (std::ranges::find(h.values, value) == h.values.end()) h.values.emplace_back(value);
}

void ForgetHeldSecrets() {
  auto& h = held();
  std::lock_guard lock(h.mu);
  h.values.clear();
}

std::string MaskHeldSecrets(std::string_view text, std::string_view mask) {
  const std::vector<std::string> secrets = snapshot();
  // The spans of every occurrence, found with one pass over the text per
  // secret (a run holds a handful), then merged and replaced in one pass.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const auto& secret : secrets) {
    for (std::size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, at + 1)) {
      spans.emplace_back(at, at + secret.size());
    }
  }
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

bool ContainsHeldSecret(std::string_view text) {
  return std::ranges::any_of(snapshot(), [text](const std::string& secret) {
    return text.find(secret) != std::string_view::npos;
  });
}

}  // namespace monitoring
