/*
 * Converts configuration records and their nested types to and from ordered JSON, field by field,
 * through tables that pair each member with its key. Encode and Decode are overloaded by member
 * type. The nested tables here feed EncodeObject and DecodeObject, and type mismatches all get one
 * message form from TypeError.
 */
#include "sdk/configuration/record_codec.hpp"

#include <array>
#include <limits>

#include "text/json_parse.hpp"

namespace monitoring::sdk::configuration::record_codec {
namespace {

// Names the JSON kind of a value for error text; all three number kinds read as "number", and
// anything else, null included, as "null".
const char* JsonTypeName(const OJson& v) {
  switch (v.type()) {
    case OJson::value_t::object: return "object";
    case OJson::value_t::array: return "array";
    case OJson::value_t::string: return "string";
    case OJson::value_t::boolean: return "bool";
    case OJson::value_t::number_integer:
    case OJson::value_t::number_unsigned:
    case OJson::value_t::number_float: return "number";
    default: return "null";
  }
}

// An empty GUID leaves the key out entirely, while decoding still reads it like any string.
Status EncodeQuotaGUID(const QuotaFields& q, const char* key, OJson& o) {
  if (!q.GUID.empty()) o[key] = q.GUID;
  return {};
}

const std::array kAccountFields{
    F<Account, &Account::GUID>("GUID"),
    F<Account, &Account::Name>("Name"),
    F<Account, &Account::Owner>("Owner"),
};

const std::array kResourceGroupFields{
    F<ResourceGroup, &ResourceGroup::GUID>("GUID"),       F<ResourceGroup, &ResourceGroup::Name>("Name"),
    F<ResourceGroup, &ResourceGroup::State>("State"),     F<ResourceGroup, &ResourceGroup::Default>("Default"),
    F<ResourceGroup, &ResourceGroup::QuotaID>("QuotaID"),
};

const std::array kPluginRepoFields{
    F<PluginRepo, &PluginRepo::Name>("Name"),
    F<PluginRepo, &PluginRepo::URL>("URL"),
};

// Keys here are lower-case with underscores, unlike the other tables; only the guid entry has a
// custom encoder.
const std::array kQuotaFields{
    Field<QuotaFields>{"guid", EncodeQuotaGUID,
                       [](QuotaFields& q, const OJson& v, const char* k) { return Decode(q.GUID, v, k); }},
    F<QuotaFields, &QuotaFields::Name>("name"),
    F<QuotaFields, &QuotaFields::MemoryLimit>("memory_limit"),
    F<QuotaFields, &QuotaFields::InstanceMemoryLimit>("instance_memory_limit"),
    F<QuotaFields, &QuotaFields::RoutesLimit>("total_routes"),
    F<QuotaFields, &QuotaFields::ServicesLimit>("total_services"),
    F<QuotaFields, &QuotaFields::NonBasicServicesAllowed>("non_basic_services_allowed"),
    F<QuotaFields, &QuotaFields::AppInstanceLimit>("app_instance_limit"),
};

const std::array kOrganizationFields{
    F<OrganizationFields, &OrganizationFields::GUID>("GUID"),
    F<OrganizationFields, &OrganizationFields::Name>("Name"),
    F<OrganizationFields, &OrganizationFields::QuotaDefinition>("QuotaDefinition"),
};

const std::array kSpaceFields{
    F<SpaceFields, &SpaceFields::GUID>("GUID"),
    F<SpaceFields, &SpaceFields::Name>("Name"),
    F<SpaceFields, &SpaceFields::AllowSSH>("AllowSSH"),
};

template <class R, std::size_t N>
Status EncodeNested(const R& r, const std::array<Field<R>, N>& fields, const char* key, OJson& o) {
  // The nested record is encoded whole first; on failure nothing is stored under key.
  auto object = EncodeObject<R>(r, fields);
  if (!object) return std::unexpected(object.error());
  o[key] = std::move(*object);
  return {};
}

}  // namespace

// E.g. a number under key Name read as a string gives "json: cannot unmarshal number into field
// Name of type string".
Error TypeError(const OJson& value, std::string_view key, std::string_view type) {
  return Error("json: cannot unmarshal " + std::string(JsonTypeName(value)) + " into field " + std::string(key) +
                   " of type " + std::string(type),
               ErrorKind::Decode);
}

Status Encode(const std::string& v, const char* key, OJson& o) { o[key] = v; return {}; }
Status Encode(bool v, const char* key, OJson& o) { o[key] = v; return {}; }
Status Encode(std::int64_t v, const char* key, OJson& o) { o[key] = v; return {}; }
Status Encode(std::uint64_t v, const char* key, OJson& o) { o[key] = v; return {}; }
Status Encode(std::chrono::nanoseconds v, const char* key, OJson& o) {
  // Durations are stored as an integer count of nanoseconds; 5 seconds is written as 5000000000.
  o[key] = static_cast<std::int64_t>(v.count());
  return {};
}
Status Encode(const Time& v, const char* key, OJson& o) {
  auto text = FormatRFC3339(v);
  if (!text) return std::unexpected(text.error());
  o[key] = std::move(*text);
  return {};
}
Status Encode(const Account& v, const char* key, OJson& o) { return EncodeNested(v, kAccountFields, key, o); }
Status Encode(const ResourceGroup& v, const char* key, OJson& o) {
  return EncodeNested(v, kResourceGroupFields, key, o);
}
Status Encode(const QuotaFields& v, const char* key, OJson& o) { return EncodeNested(v, kQuotaFields, key, o); }
Status Encode(const OrganizationFields& v, const char* key, OJson& o) {
  return EncodeNested(v, kOrganizationFields, key, o);
}
Status Encode(const SpaceFields& v, const char* key, OJson& o) { return EncodeNested(v, kSpaceFields, key, o); }
Status Encode(const PluginRepoList& v, const char* key, OJson& o) {
  // An absent list is written as null, while a present but empty one is written as [].
  if (!v) {
    o[key] = nullptr;
    return {};
  }
  OJson list = OJson::array();
  for (const auto& repo : *v) {
    auto entry = EncodeObject<PluginRepo>(repo, kPluginRepoFields);
    if (!entry) return std::unexpected(entry.error());
    list.push_back(std::move(*entry));
  }
  o[key] = std::move(list);
  return {};
}

Status Decode(std::string& out, const OJson& v, const char* key) {
  if (!v.is_string()) return Fail(TypeError(v, key, "string"));
  out = v.get_ref<const std::string&>();
  return {};
}

Status Decode(bool& out, const OJson& v, const char* key) {
  if (!v.is_boolean()) return Fail(TypeError(v, key, "bool"));
  out = v.get<bool>();
  return {};
}

Status Decode(std::int64_t& out, const OJson& v, const char* key) {
  // Non-negative integers may parse as unsigned; they are accepted only up to the int64 maximum,
  // so 9223372036854775807 fits and 9223372036854775808 is refused.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Fail(TypeError(v, key, "int64"));
    }
    out = static_cast<std::int64_t>(u);
    return {};
  }
  // Floats such as 1.5 are refused, with no rounding.
  if (!v.is_number_integer()) return Fail(TypeError(v, key, "int64"));
  out = v.get<std::int64_t>();
  return {};
}

Status Decode(std::uint64_t& out, const OJson& v, const char* key) {
  // Only the unsigned kind passes, so a negative integer such as -1 is refused.
  if (!v.is_number_unsigned()) return Fail(TypeError(v, key, "uint64"));
  out = v.get<std::uint64_t>();
  return {};
}

Status Decode(std::chrono::nanoseconds& out, const OJson& v, const char* key) {
  std::int64_t n = 0;
  if (auto s = Decode(n, v, key); !s) return s;
  out = std::chrono::nanoseconds(n);
  return {};
}

Status Decode(Time& out, const OJson& v, const char* key) {
  // Times must be RFC 3339 strings; a parse error is passed on unchanged.
  if (!v.is_string()) return Fail(TypeError(v, key, "time"));
  auto t = ParseRFC3339(v.get_ref<const std::string&>());
  if (!t) return std::unexpected(t.error());
  out = *t;
  return {};
}

Status Decode(Account& out, const OJson& v, const char* key) {
  return DecodeObject<Account>(out, v, kAccountFields, key);
}
Status Decode(ResourceGroup& out, const OJson& v, const char* key) {
  return DecodeObject<ResourceGroup>(out, v, kResourceGroupFields, key);
}
Status Decode(QuotaFields& out, const OJson& v, const char* key) {
  return DecodeObject<QuotaFields>(out, v, kQuotaFields, key);
}
Status Decode(OrganizationFields& out, const OJson& v, const char* key) {
  return DecodeObject<OrganizationFields>(out, v, kOrganizationFields, key);
}
Status Decode(SpaceFields& out, const OJson& v, const char* key) {
  return DecodeObject<SpaceFields>(out, v, kSpaceFields, key);
}

Status Decode(PluginRepoList& out, const OJson& v, const char* key) {
  // null is refused here, though Encode writes an absent list as null.
  if (!v.is_array()) return Fail(TypeError(v, key, "array"));
  std::vector<PluginRepo> repos;
  repos.reserve(v.size());
  std::optional<Error> first;
  // Every entry is decoded and kept even when one fails; only the first error is reported.
  for (const auto& item : v) {
    PluginRepo repo;
    if (auto s = DecodeObject<PluginRepo>(repo, item, kPluginRepoFields, key); !s && !first) first = s.error();
    repos.push_back(std::move(repo));
  }
  // out is set before the error check, so a caller sees the whole list alongside the failure.
  out = std::move(repos);
  if (first) return Fail(std::move(*first));
  return {};
}

Result<OJson> ParseDocument(std::string_view bytes) {
  // Ordered parsing keeps the file's key order for the record decoders.
  return text::ParseOrderedJSON(bytes);
}

}  // namespace monitoring::sdk::configuration::record_codec
