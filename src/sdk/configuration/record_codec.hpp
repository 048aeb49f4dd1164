#pragma once
// A small field-descriptor codec for records stored as JSON objects: one table
// per record gives each key with the member it maps to. Decoding follows the
// host's rules: keys match ignoring letter case (an exact match first),
// unknown keys are ignored, null leaves a field as it was, and a value of the
// wrong type is an error that does not stop the other fields from decoding
// (the first such error is returned). Internal to this module.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/configuration/time.hpp"
#include "text/ascii.hpp"

namespace monitoring::sdk::configuration::record_codec {

using OJson = nlohmann::ordered_json;

template <class R>
struct Field {
  const char* key;
  Status (*encode)(const R&, const char* key, OJson& object);  // adds the key (or leaves it out)
  Status (*decode)(R&, const OJson& value, const char* key);   // null only when decodesNull
  bool decodesNull = false;
};

// Types whose decoder gives null a meaning of its own instead of leaving the
// field as it was.
template <class T>
struct DecodesNull : std::false_type {};

Error TypeError(const OJson& value, std::string_view key, std::string_view type);

// Value codecs, one pair per member type.
Status Encode(const std::string& v, const char* key, OJson& o);
Status Encode(bool v, const char* key, OJson& o);
Status Encode(std::int64_t v, const char* key, OJson& o);
Status Encode(std::uint64_t v, const char* key, OJson& o);
Status Encode(const Time& v, const char* key, OJson& o);
Status Encode(std::chrono::nanoseconds v, const char* key, OJson& o);
Status Encode(const Account& v, const char* key, OJson& o);
Status Encode(const ResourceGroup& v, const char* key, OJson& o);
Status Encode(const PluginRepoList& v, const char* key, OJson& o);
Status Encode(const QuotaFields& v, const char* key, OJson& o);
Status Encode(const OrganizationFields& v, const char* key, OJson& o);
Status Encode(const SpaceFields& v, const char* key, OJson& o);

Status Decode(std::string& out, const OJson& v, const char* key);
Status Decode(bool& out, const OJson& v, const char* key);
Status Decode(std::int64_t& out, const OJson& v, const char* key);
Status Decode(std::uint64_t& out, const OJson& v, const char* key);
Status Decode(Time& out, const OJson& v, const char* key);
Status Decode(std::chrono::nanoseconds& out, const OJson& v, const char* key);
Status Decode(Account& out, const OJson& v, const char* key);
Status Decode(ResourceGroup& out, const OJson& v, const char* key);
Status Decode(PluginRepoList& out, const OJson& v, const char* key);
Status Decode(QuotaFields& out, const OJson& v, const char* key);
Status Decode(OrganizationFields& out, const OJson& v, const char* key);
Status Decode(SpaceFields& out, const OJson& v, const char* key);

template <class R, auto Member>
Field<R> F(const char* key) {
  using T = std::remove_cvref_t<decltype(std::declval<R&>().*Member)>;
  return {key, [](const R& r, const char* k, OJson& o) -> Status { return Encode(r.*Member, k, o); },
          [](R& r, const OJson& v, const char* k) -> Status { return Decode(r.*Member, v, k); },
          DecodesNull<T>::value};
}

template <class R>
const Field<R>* FindField(std::span<const Field<R>> fields, std::string_view key) {
  for (const auto& f : fields) {
    if (key == f.key) return &f;
  }
  for (const auto& f : fields) {
    if (text::EqualFoldAscii(key, f.key)) return &f;
  }
  return nullptr;
}

template <class R>
Status DecodeObject(R& record, const OJson& value, std::span<const Field<R>> fields, std::string_view what) {
  if (value.is_null()) return {};
  if (!value.is_object()) return Fail(TypeError(value, what, "object"));
  std::optional<Error> first;
  for (const auto& [key, v] : value.items()) {
    const Field<R>* field = FindField(fields, key);
    if (field == nullptr || (v.is_null() && !field->decodesNull)) continue;
    if (auto s = field->decode(record, v, field->key); !s && !first) first = s.error();
  }
  if (first) return Fail(std::move(*first));
  return {};
}

template <class R>
Result<OJson> EncodeObject(const R& record, std::span<const Field<R>> fields) {
  OJson object = OJson::object();
  for (const auto& f : fields) {
    if (auto s = f.encode(record, f.key, object); !s) return std::unexpected(s.error());
  }
  return object;
}

// Parses bytes as JSON, keeping key order; a syntax error becomes a Decode error.
Result<OJson> ParseDocument(std::string_view bytes);

}  // namespace monitoring::sdk::configuration::record_codec
