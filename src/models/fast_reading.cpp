#include "models/fast_reading.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
        if (!Member(field, key, member) || !Skip(member, depth + 1)) return false;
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
      std::string_view text;
      return Text(value, text);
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

bool Emit(od::value value, text::JSONValueSink& sink, int depth) {
  if (depth > static_cast<int>(kMaxDepth)) return false;
  od::json_type type;
  if (value.type().get(type)) return false;
  switch (type) {
    case od::json_type::object: {
      od::object object;
      if (value.get_object().get(object)) return false;
      sink.BeginObject();
      for (auto field : object) {
        std::string_view key;
        od::value member;
        if (!Member(field, key, member)) return false;
        sink.Key(key);
        if (!Emit(member, sink, depth + 1)) return false;
      }
      return sink.EndObject();
    }
    case od::json_type::array: {
      od::array array;
      if (value.get_array().get(array)) return false;
      sink.BeginArray();
      for (auto element : array) {
        od::value item;
        if (element.get(item) || !Emit(item, sink, depth + 1)) return false;
      }
      sink.EndArray();
      return true;
    }
    case od::json_type::string: {
      std::string_view text;
      if (!Text(value, text)) return false;
      sink.String(text);
      return true;
    }
    case od::json_type::number: {
      double number;
      if (!GenericNumber(value, number)) return false;
      sink.Number(number);
      return true;
    }
    case od::json_type::boolean: {
      bool flag;
      if (value.get_bool().get(flag)) return false;
      sink.Bool(flag);
      return true;
    }
    case od::json_type::null: {
      bool null = false;
      if (value.is_null().get(null) || !null) return false;
      sink.Null();
      return true;
    }
  }
  return false;
}

}  // namespace monitoring::models::ondemand

namespace monitoring::models::tape {

simdjson::simdjson_result<dom::element> Parse(dom::parser& parser, dom::document& document, std::string& body) {
  // As ondemand::Iterate: the parser may read a little past the text, which
  // only has to be allocated.
  if (body.capacity() < body.size() + simdjson::SIMDJSON_PADDING) body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
  // Pages of one listing differ a little in size: with some room to spare,
  // a slightly larger page does not take (and touch) new buffers again.
  const std::size_t room = body.size() + body.size() / 4;
  if (parser.capacity() < body.size() || parser.max_depth() != ondemand::kMaxDepth) {
    if (auto error = parser.allocate(std::max(room, parser.capacity()), ondemand::kMaxDepth); error) return error;
  }
  if (document.capacity() < body.size()) {
    if (auto error = document.allocate(room); error) return error;
  }
  return parser.parse_into_document(document, body.data(), body.size(), /*realloc_if_needed=*/false);
}

bool GenericNumber(dom::element value, double& number) {
  // The parser keeps an integer as an integer, "-0" as zero, as the generic
  // reader does before it makes a double of it.
  switch (value.type()) {
    case dom::element_type::INT64:
      number = static_cast<double>(value.get_int64().value_unsafe());
      return true;
    case dom::element_type::UINT64:
      number = static_cast<double>(value.get_uint64().value_unsafe());
      return true;
    case dom::element_type::DOUBLE:
      number = value.get_double().value_unsafe();
      return true;
    default:
      return false;
  }
}

void LenientText(dom::element value, std::string& field) {
  if (value.is_string()) field.assign(value.get_string().value_unsafe());
}

void LenientBool(dom::element value, bool& field) {
  if (value.is_bool()) field = value.get_bool().value_unsafe();
}

bool Emit(dom::element value, text::JSONValueSink& sink) {
  // The parser's depth bound also bounds this walk.
  switch (value.type()) {
    case dom::element_type::OBJECT: {
      const dom::object object = value.get_object().value_unsafe();
      sink.BeginObject();
      for (dom::key_value_pair member : object) {
        sink.Key(member.key);
        if (!Emit(member.value, sink)) return false;
      }
      return sink.EndObject();
    }
    case dom::element_type::ARRAY: {
      const dom::array array = value.get_array().value_unsafe();
      sink.BeginArray();
      for (dom::element item : array) {
        if (!Emit(item, sink)) return false;
      }
      sink.EndArray();
      return true;
    }
    case dom::element_type::STRING:
      sink.String(value.get_string().value_unsafe());
      return true;
    case dom::element_type::BOOL:
      sink.Bool(value.get_bool().value_unsafe());
      return true;
    case dom::element_type::NULL_VALUE:
      sink.Null();
      return true;
    default: {
      double number = 0;
      if (!GenericNumber(value, number)) return false;
      sink.Number(number);
      return true;
    }
  }
}

}  // namespace monitoring::models::tape
