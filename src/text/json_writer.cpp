#include "text/json_writer.hpp"

#include <algorithm>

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
// it is appended in one piece up to this depth.
constexpr std::size_t kPieceLevels = 32;
const std::string& separatorText() {
  static const std::string text = ",\n" + std::string(2 * kPieceLevels, ' ');
  return text;
}

}  // namespace

void JSONTextWriter::Separate(bool comma, int depth) {
  const std::string& piece = separatorText();
  const std::size_t blanks = static_cast<std::size_t>(depth) * 2;
  if (!options_.indent) {
    if (comma) *out_ += ',';
  } else if (blanks <= 2 * kPieceLevels) {
    out_->append(piece.data() + (comma ? 0 : 1), (comma ? 2 : 1) + blanks);
  } else {
    if (comma) *out_ += ',';
    Newline(depth);
  }
}

void JSONTextWriter::Newline(int depth) {
  if (!options_.indent) return;
  *out_ += '\n';
  out_->append(static_cast<std::size_t>(depth) * 2, ' ');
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
  *out_ += '{';
}

void JSONTextWriter::Key(std::string_view key) {
  Open& object = open_.back();
  const bool later = members_.size() > object.base;
  // Equal keys also end the sorted run; SortMembers then finds them.
  if (later && sortMembers_ && object.sorted && !(members_.back().key < key)) object.sorted = false;
  Separate(later, object.depth + 1);
  const std::size_t start = out_->size();
  AppendJSONString(*out_, key, options_);
  *out_ += options_.indent ? ": " : ":";
  members_.push_back({key, start, start});
}

bool JSONTextWriter::EndObject() {
  const Open object = open_.back();
  open_.pop_back();
  if (members_.size() == object.base) {
    *out_ += '}';
  } else {
    const bool distinct = object.sorted || SortMembers(object);
    members_.resize(object.base);
    if (!distinct) return false;
    Newline(object.depth);
    *out_ += '}';
  }
  AfterValue();
  return true;
}

void JSONTextWriter::BeginArray() {
  BeforeValue();
  const int depth = open_.empty() ? depth_ : open_.back().depth + 1;
  open_.push_back({out_->size(), members_.size(), 0, depth, false, true});
  *out_ += '[';
}

void JSONTextWriter::EndArray() {
  const Open array = open_.back();
  open_.pop_back();
  if (array.count > 0) Newline(array.depth);
  *out_ += ']';
  AfterValue();
}

void JSONTextWriter::String(std::string_view text) {
  BeforeValue();
  AppendJSONString(*out_, text, options_);
  AfterValue();
}

void JSONTextWriter::Number(double number) {
  BeforeValue();
  *out_ += FormatJSONNumber(number);
  AfterValue();
}

void JSONTextWriter::NumberText(std::string_view text) {
  BeforeValue();
  *out_ += text;
  AfterValue();
}

void JSONTextWriter::Bool(bool flag) {
  BeforeValue();
  *out_ += flag ? "true" : "false";
  AfterValue();
}

void JSONTextWriter::Null() {
  BeforeValue();
  *out_ += "null";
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
    if (i > 0) *out_ += ',';
    Newline(object.depth + 1);
    out_->append(scratch_, m.start - first, m.end - m.start);
  }
  return true;
}

}  // namespace monitoring::text
