#include "models/ondemand_values.hpp"

#include <algorithm>
#include <cmath>

namespace monitoring::models::ondemand {

simdjson::error_code AllocateParser(od::parser& parser, std::size_t capacity) {
  if (parser.capacity() >= capacity && parser.max_depth() == kMaxDepth) return simdjson::SUCCESS;
  // Pages of one listing differ a little in size: some room to spare keeps
  // a slightly larger page from taking (and touching) new buffers again.
  return parser.allocate(std::max(capacity + capacity / 4, parser.capacity()), kMaxDepth);
}

simdjson::simdjson_result<od::document> Iterate(od::parser& parser, std::string& body) {
  // The parser reads in blocks and may look a little past the text; the
  // bytes only have to be allocated, so spare capacity is enough.
  if (body.capacity() < body.size() + simdjson::SIMDJSON_PADDING) body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
  if (auto error = AllocateParser(parser, body.size()); error) return error;
  return parser.iterate(body.data(), body.size(), body.capacity());
}

bool AtEnd(od::document& document) {
  const char* location = nullptr;
  return document.current_location().get(location) == simdjson::OUT_OF_BOUNDS;
}

bool Skip(od::value value, int depth) {
  if (depth > static_cast<int>(kMaxDepth)) return false;
  od::json_type type;
  if (value.type().get(type)) return false;
  switch (type) {
    case od::json_type::object: {
      od::object object;
      if (value.get_object().get(object)) return false;
      for (auto field : object) {
        std::string_view key;
        od::value member;
        if (field.unescaped_key().get(key) || field.value().get(member) || !Skip(member, depth + 1)) return false;
      }
      return true;
    }
    case od::json_type::array: {
      od::array array;
      if (value.get_array().get(array)) return false;
      for (auto element : array) {
        od::value item;
        if (element.get(item) || !Skip(item, depth + 1)) return false;
      }
      return true;
    }
    case od::json_type::string: {
      // Only escapes can be wrong once the structure and the UTF-8 are known
      // to be right: a text without a backslash needs no unescaping.
      if (value.raw_json_token().find('\\') == std::string_view::npos) {
        od::raw_json_string raw;
        return !value.get_raw_json_string().get(raw);
      }
      std::string_view text;
      return !value.get_string().get(text);
    }
    case od::json_type::number: {
      double number;
      return !value.get_double().get(number);
    }
    case od::json_type::boolean: {
      bool flag;
      return !value.get_bool().get(flag);
    }
    case od::json_type::null: {
      bool null = false;
      return !value.is_null().get(null) && null;
    }
  }
  return false;
}

bool GenericNumber(od::value value, double& number) {
  const std::string_view token = value.raw_json_token();
  if (value.get_double().get(number)) return false;
  // The generic reader keeps an integer as an integer before it becomes a
  // double, and an integer has no negative zero.
  if (number == 0 && std::signbit(number) && token.find_first_of(".eE") == std::string_view::npos) number = 0;
  return true;
}

bool LenientText(od::value value, std::string& field) {
  od::json_type type;
  if (value.type().get(type)) return false;
  if (type != od::json_type::string) return Skip(value);
  std::string_view text;
  if (value.get_string().get(text)) return false;
  field.assign(text);
  return true;
}

bool LenientBool(od::value value, bool& field) {
  od::json_type type;
  if (value.type().get(type)) return false;
  if (type != od::json_type::boolean) return Skip(value);
  return !value.get_bool().get(field);
}

void GoStyleWriter::Newline(int depth) {
  if (!options_.indent) return;
  out_ += '\n';
  out_.append(static_cast<std::size_t>(depth) * 2, ' ');
}

bool GoStyleWriter::Value(od::value value, int depth) {
  if (depth > static_cast<int>(kMaxDepth)) return false;
  od::json_type type;
  if (value.type().get(type)) return false;
  switch (type) {
    case od::json_type::object: {
      od::object object;
      return !value.get_object().get(object) && Object(object, depth);
    }
    case od::json_type::array: {
      od::array array;
      return !value.get_array().get(array) && Array(array, depth);
    }
    case od::json_type::string: {
      std::string_view text;
      if (value.get_string().get(text)) return false;
      text::AppendJSONString(out_, text, options_);
      return true;
    }
    case od::json_type::number: {
      double number;
      if (!GenericNumber(value, number)) return false;
      out_ += text::FormatJSONNumber(number);
      return true;
    }
    case od::json_type::boolean: {
      bool flag;
      if (value.get_bool().get(flag)) return false;
      out_ += flag ? "true" : "false";
      return true;
    }
    case od::json_type::null: {
      bool null = false;
      if (value.is_null().get(null) || !null) return false;
      out_ += "null";
      return true;
    }
  }
  return false;
}

bool GoStyleWriter::Array(od::array array, int depth) {
  const std::size_t open = out_.size();
  out_ += '[';
  bool any = false;
  for (auto element : array) {
    od::value item;
    if (element.get(item)) return false;
    if (any) out_ += ',';
    any = true;
    Newline(depth + 1);
    if (!Value(item, depth + 1)) return false;
  }
  if (!any) {
    out_.resize(open);
    out_ += "[]";
    return true;
  }
  Newline(depth);
  out_ += ']';
  return true;
}

bool GoStyleWriter::Object(od::object object, int depth, bool itemCRN) {
  const std::size_t base = members_.size();
  const std::size_t open = out_.size();
  out_ += '{';
  bool sorted = true;
  bool crnSeen = false;
  for (auto field : object) {
    std::string_view key;
    od::value member;
    if (field.unescaped_key().get(key) || field.value().get(member)) return false;
    // The generic decoding refuses an item property without a name.
    if (itemCRN && key.empty()) return false;
    if (itemCRN && key == "crn") {
      // The item's "crn" is a record field: a text, or null for none; a
      // second one would need the generic reading's "last one wins".
      if (crnSeen) return false;
      crnSeen = true;
      od::json_type type;
      if (member.type().get(type)) return false;
      if (type == od::json_type::null) {
        bool null = false;
        if (member.is_null().get(null) || !null) return false;
        continue;
      }
      if (type != od::json_type::string) return false;
    }
    if (members_.size() > base) {
      out_ += ',';
      // Equal keys also end the sorted run; SortMembers then gives up on them.
      if (sorted && !(members_.back().key < key)) sorted = false;
    }
    Newline(depth + 1);
    const std::size_t start = out_.size();
    text::AppendJSONString(out_, key, options_);
    out_ += options_.indent ? ": " : ":";
    if (!Value(member, depth + 1)) return false;
    members_.push_back({key, start, out_.size()});
  }
  if (members_.size() == base) {
    out_.resize(open);
    out_ += "{}";
    return true;
  }
  const bool ok = sorted || SortMembers(base, open + 1, depth);
  members_.resize(base);
  if (!ok) return false;
  Newline(depth);
  out_ += '}';
  return true;
}

bool GoStyleWriter::SortMembers(std::size_t base, std::size_t firstStart, int depth) {
  const std::size_t count = members_.size() - base;
  order_.resize(count);
  for (std::size_t i = 0; i < count; ++i) order_[i] = base + i;
  std::sort(order_.begin(), order_.end(),
            [this](std::size_t a, std::size_t b) { return members_[a].key < members_[b].key; });
  for (std::size_t i = 1; i < count; ++i) {
    if (members_[order_[i - 1]].key == members_[order_[i]].key) return false;
  }
  scratch_.assign(out_, firstStart, std::string::npos);
  out_.resize(firstStart);
  for (std::size_t i = 0; i < count; ++i) {
    const Member& m = members_[order_[i]];
    if (i > 0) out_ += ',';
    Newline(depth + 1);
    out_.append(scratch_, m.start - firstStart, m.end - m.start);
  }
  return true;
}

}  // namespace monitoring::models::ondemand
