#include "text/json_writer.hpp"

#include <algorithm>
#include <cstring>

#include "text/json_parse.hpp"

namespace monitoring::text {
namespace {

template <class Json>
void handOver(const Json& v, JSONValueSink& sink) {
  switch (v.type()) {
    case nlohmann::json::value_t::object:
      sink.BeginObject();
      for (auto it = v.begin(); it != v.end(); ++it) {
        sink.Key(it.key());
        handOver(it.value(), sink);
      }
      sink.EndObject();
      break;
    case nlohmann::json::value_t::array:
      sink.BeginArray();
      for (const auto& element : v) handOver(element, sink);
      sink.EndArray();
      break;
    case nlohmann::json::value_t::string: sink.String(v.template get_ref<const std::string&>()); break;
    case nlohmann::json::value_t::boolean: sink.Bool(v.template get<bool>()); break;
    case nlohmann::json::value_t::number_integer:
      sink.NumberText(std::to_string(v.template get<std::int64_t>()));
      break;
    case nlohmann::json::value_t::number_unsigned:
      sink.NumberText(std::to_string(v.template get<std::uint64_t>()));
      break;
    case nlohmann::json::value_t::number_float: sink.Number(v.template get<double>()); break;
    case nlohmann::json::value_t::binary:
      // A number kept as the text it was read from; anything else binary has no JSON text.
      if (IsNumberText(v)) {
        const auto& bytes = v.get_binary();
        sink.NumberText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      } else {
        sink.Null();
      }
      break;
    default: sink.Null(); break;
  }
}

}  // namespace

void HandOverJSON(const nlohmann::json& value, JSONValueSink& sink) { handOver(value, sink); }
void HandOverJSON(const nlohmann::ordered_json& value, JSONValueSink& sink) { handOver(value, sink); }

namespace {

// What goes before an element or a member: its comma (after the first one),
// and, indented, a line break and two blanks per level. Cut from one text,
// it is written by one copy of a fixed size up to this depth, and only its
// own length is kept; the text has a blank to spare for the copy that
// starts after the comma.
constexpr std::size_t kPieceLevels = 32;
constexpr std::size_t kPieceCopy = 2 + 2 * kPieceLevels;
constexpr char kPieceText[kPieceCopy + 2] =
    ",\n                                                                 ";
static_assert(sizeof kPieceText == kPieceCopy + 2, "a comma, a line break and the blanks of every level, one spare");

// Room `fill` may take at the end of out: the text is made room for once,
// `fill` writes from the end on and answers where it stopped, and the text
// then ends there. No per-byte appends, no check per piece. (The room the
// string hands to its filling may be larger than asked for: only `most`
// counts.)
template <class Fill>
inline void appendUpTo(std::string& out, std::size_t most, Fill&& fill) {
  const std::size_t size = out.size();
  out.resize_and_overwrite(size + most, [&](char* data, std::size_t) {
    return static_cast<std::size_t>(fill(data + size) - data);
  });
}

inline char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

std::size_t JSONTextWriter::SeparatorRoom(int depth) const {
  if (!options_.indent) return 1;
  return std::max(kPieceCopy, 2 + static_cast<std::size_t>(depth) * 2);
}

char* JSONTextWriter::PutSeparator(char* at, bool comma, int depth) const {
  if (!options_.indent) {
    *at = ',';
    return at + (comma ? 1 : 0);
  }
  const std::size_t blanks = static_cast<std::size_t>(depth) * 2;
  const std::size_t skip = comma ? 0 : 1;
  if (blanks <= 2 * kPieceLevels) {
    std::memcpy(at, kPieceText + skip, kPieceCopy);
    return at + (2 - skip) + blanks;
  }
  if (comma) *at++ = ',';
  *at++ = '\n';
  std::memset(at, ' ', blanks);
  return at + blanks;
}

void JSONTextWriter::Separate(bool comma, int depth) {
  appendUpTo(*out_, SeparatorRoom(depth), [&](char* at) { return PutSeparator(at, comma, depth); });
}

void JSONTextWriter::Newline(int depth) {
  if (!options_.indent) return;
  appendUpTo(*out_, SeparatorRoom(depth), [&](char* at) { return PutSeparator(at, false, depth); });
}

void JSONTextWriter::Append(std::string_view text) {
  appendUpTo(*out_, text.size(), [&](char* at) { return put(at, text); });
}

// An array element starts after its separator; an object member's key has
// already written what comes before its value.
void JSONTextWriter::BeforeValue() {
  if (open_.empty() || open_.back().object) return;
  Open& array = open_.back();
  Separate(array.count++ > 0, array.depth + 1);
}

void JSONTextWriter::AfterValue() {
  if (!open_.empty() && open_.back().object) members_.back().end = out_->size();
}

void JSONTextWriter::BeginObject() {
  BeforeValue();
  const int depth = open_.empty() ? depth_ : open_.back().depth + 1;
  open_.push_back({out_->size(), members_.size(), 0, depth, true, true});
  Append("{");
}

void JSONTextWriter::Key(std::string_view key) {
  Open& object = open_.back();
  const bool later = members_.size() > object.base;
  // Equal keys also end the sorted run; SortMembers then finds them.
  if (later && sortMembers_ && object.sorted && !(members_.back().key < key)) object.sorted = false;
  const int depth = object.depth + 1;
  const std::string_view colon = options_.indent ? ": " : ":";
  std::size_t start = 0;
  if (IsPlainJSONString(key, options_)) {
    // The separator, the key and the colon in one piece: nearly every key.
    appendUpTo(*out_, SeparatorRoom(depth) + key.size() + 2 + colon.size(), [&](char* at) {
      at = PutSeparator(at, later, depth);
      start = static_cast<std::size_t>(at - out_->data());
      *at++ = '"';
      at = put(at, key);
      *at++ = '"';
      return put(at, colon);
    });
  } else {
    Separate(later, depth);
    start = out_->size();
    AppendJSONString(*out_, key, options_);
    Append(colon);
  }
  members_.push_back({key, start, start});
}
bool JSONTextWriter::EndObject() {
  const Open object = open_.back();
  open_.pop_back();
  if (members_.size() == object.base) {
    Append("}");
  } else {
    const bool distinct = object.sorted || SortMembers(object);
    members_.resize(object.base);
    if (!distinct) return false;
    appendUpTo(*out_, SeparatorRoom(object.depth) + 1, [&](char* at) {
      if (options_.indent) at = PutSeparator(at, false, object.depth);
      *at = '}';
      return at + 1;
    });
  }
  AfterValue();
  return true;
}

void JSONTextWriter::BeginArray() {
  BeforeValue();
  const int depth = open_.empty() ? depth_ : open_.back().depth + 1;
  open_.push_back({out_->size(), members_.size(), 0, depth, false, true});
  Append("[");
}

void JSONTextWriter::EndArray() {
  const Open array = open_.back();
  open_.pop_back();
  if (array.count > 0) Newline(array.depth);
  Append("]");
  AfterValue();
}

void JSONTextWriter::String(std::string_view text) {
  BeforeValue();
  AppendJSONString(*out_, text, options_);
  AfterValue();
}

void JSONTextWriter::Number(double number) {
  BeforeValue();
  Append(FormatJSONNumber(number));
  AfterValue();
}

void JSONTextWriter::NumberText(std::string_view text) {
  BeforeValue();
  Append(text);
  AfterValue();
}

void JSONTextWriter::Bool(bool flag) {
  BeforeValue();
  Append(flag ? "true" : "false");
  AfterValue();
}

void JSONTextWriter::Null() {
  BeforeValue();
  Append("null");
  AfterValue();
}

// The members' texts are already written, in the order they came: they are
// laid out again in key order, each with its separator and indentation.
bool JSONTextWriter::SortMembers(const Open& object) {
  const std::size_t count = members_.size() - object.base;
  order_.resize(count);
  for (std::size_t i = 0; i < count; ++i) order_[i] = object.base + i;
  std::sort(order_.begin(), order_.end(),
            [this](std::size_t a, std::size_t b) { return members_[a].key < members_[b].key; });
  for (std::size_t i = 1; i < count; ++i) {
    if (members_[order_[i - 1]].key == members_[order_[i]].key) return false;
  }
  const std::size_t first = object.bracket + 1;
  scratch_.assign(*out_, first, std::string::npos);
  out_->resize(first);
  for (std::size_t i = 0; i < count; ++i) {
    const Member& m = members_[order_[i]];
    if (options_.indent) {
      Separate(i > 0, object.depth + 1);
    } else if (i > 0) {
      Append(",");
    }
    out_->append(scratch_, m.start - first, m.end - m.start);
  }
  return true;
}

}  // namespace monitoring::text
