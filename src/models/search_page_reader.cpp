#include "models/search_page_reader.hpp"

#include <utility>

#include "models/fast_reading.hpp"

namespace monitoring::models {

namespace od = simdjson::ondemand;
using ondemand::Skip;

struct SearchPageReader::Parser {
  od::parser parser;
};

namespace {

constexpr const char* kNil = "<nil>";

// A property of an item as the table shows it.
bool propertyText(od::value value, std::string& cell) {
  od::json_type type;
  if (value.type().get(type)) return false;
  switch (type) {
    case od::json_type::string: {
      std::string_view text;
      if (!ondemand::Text(value, text)) return false;
      cell.assign(text);
      return true;
    }
    case od::json_type::null: {
      bool null = false;
      if (value.is_null().get(null) || !null) return false;
      cell = kNil;
      return true;
    }
    case od::json_type::number: {
      double number;
      if (!ondemand::GenericNumber(value, number)) return false;
      cell = text::FormatJSONNumber(number);
      return true;
    }
    case od::json_type::boolean: {
      bool flag;
      if (value.get_bool().get(flag)) return false;
      cell = flag ? "true" : "false";
      return true;
    }
    default: {
      cell.clear();
      text::JSONTextWriter writer({.escapeHTML = false});
      writer.WriteTo(cell);
      return ondemand::Emit(value, writer, 0);
    }
  }
}

// The document fields the table shows; a document that is not an object
// leaves them empty, members of another type are skipped.
bool readDocument(od::value value, InstanceRow& row, bool wide) {
  od::json_type type;
  if (value.type().get(type)) return false;
  if (type != od::json_type::object) return Skip(value);
  od::object doc;
  if (value.get_object().get(doc)) return false;
  bool guid = false, id = false, state = false, parameters = false;
  // A second member of a shown name would need "the last one wins".
  auto once = [](bool& seen) { return !std::exchange(seen, true); };
  for (auto field : doc) {
    std::string_view key;
    od::value member;
    if (!ondemand::Member(field, key, member)) return false;
    bool ok = true;
    if (key == "state") {
      ok = once(state) && ondemand::LenientText(member, row.State);
    } else if (wide && key == "guid") {
      ok = once(guid) && ondemand::LenientText(member, row.GUID);
    } else if (wide && key == "id") {
      ok = once(id) && ondemand::LenientText(member, row.ID);
    } else if (key == "parameters") {
      if (!once(parameters)) return false;
      od::json_type kind;
      if (member.type().get(kind)) return false;
      if (kind != od::json_type::object) {
        ok = Skip(member);
      } else {
        od::object params;
        if (member.get_object().get(params)) return false;
        bool receiver = false;
        for (auto param : params) {
          std::string_view name;
          od::value setting;
          if (!ondemand::Member(param, name, setting)) return false;
          if (name == "default_receiver") {
            if (!once(receiver) || !ondemand::LenientBool(setting, row.DefaultReceiver)) return false;
          } else if (!Skip(setting)) {
            return false;
          }
        }
      }
    } else {
      ok = Skip(member);
    }
    if (!ok) return false;
  }
  return true;
}

bool readRow(od::object item, InstanceRow& row, bool wide) {
  row.Name = row.Region = row.ServiceName = kNil;
  if (wide) row.ResourceID = kNil;
  bool crn = false, name = false, region = false, service = false, resource = false, doc = false;
  auto once = [](bool& seen) { return !std::exchange(seen, true); };
  for (auto field : item) {
    std::string_view key;
    od::value member;
    if (!ondemand::Member(field, key, member)) return false;
    bool ok = true;
    if (key.empty()) {
      // The generic decoding refuses an item property without a name.
      return false;
    } else if (key == "crn") {
      // Not shown, but it must be what the record field takes: a text or null.
      od::json_type type;
      if (!once(crn) || member.type().get(type)) return false;
      ok = (type == od::json_type::string || type == od::json_type::null) && Skip(member);
    } else if (key == "name") {
      ok = once(name) && propertyText(member, row.Name);
    } else if (key == "region") {
      ok = once(region) && propertyText(member, row.Region);
    } else if (key == "service_name") {
      ok = once(service) && propertyText(member, row.ServiceName);
    } else if (wide && key == "resource_id") {
      ok = once(resource) && propertyText(member, row.ResourceID);
    } else if (key == "doc") {
      ok = once(doc) && readDocument(member, row, wide);
    } else {
      ok = Skip(member);
    }
    if (!ok) return false;
  }
  return true;
}

// A search result item as the generic decoding holds it: its "crn" is a
// record field, a text or null (a null one is left out, as the record has
// none), and no member may lack a name.
bool emitItem(od::object item, text::JSONValueSink& sink) {
  sink.BeginObject();
  bool crn = false;
  for (auto field : item) {
    std::string_view key;
    od::value member;
    if (!ondemand::Member(field, key, member)) return false;
    // The generic decoding refuses an item property without a name.
    if (key.empty()) return false;
    if (key == "crn") {
      // A second one would need the generic reading's "last one wins".
      if (std::exchange(crn, true)) return false;
      od::json_type type;
      if (member.type().get(type)) return false;
      if (type == od::json_type::null) {
        bool null = false;
        if (member.is_null().get(null) || !null) return false;
        continue;
      }
      if (type != od::json_type::string) return false;
    }
    sink.Key(key);
    if (!ondemand::Emit(member, sink, 1)) return false;
  }
  return sink.EndObject();
}

}  // namespace

SearchPageReader::SearchPageReader(ListingForm form, ItemSink* items)
    : form_(form), items_(items), parser_(std::make_unique<Parser>()) {}

SearchPageReader::~SearchPageReader() = default;

bool SearchPageReader::Read(std::string& body) {
  const std::size_t rowsBefore = rows_.size();
  const bool json = form_ == ListingForm::JSON;
  if (json) items_->BeginPage(body.size());
  PageMarks marks;
  auto decline = [&] {
    rows_.resize(rowsBefore);
    if (json) items_->DiscardPage();
    return false;
  };

  auto document = ondemand::Iterate(parser_->parser, body);
  od::object page;
  if (document.error() || document.get_object().get(page)) return decline();
  bool items = false, cursor = false, limit = false;
  const bool wide = form_ == ListingForm::WideTable;
  for (auto field : page) {
    std::string_view key;
    od::value member;
    if (!ondemand::Member(field, key, member)) return decline();
    if (key == "search_cursor" || key == "limit") {
      bool& seen = key == "limit" ? limit : cursor;
      if (seen) return decline();
      seen = true;
      bool null = false;
      if (member.is_null().get(null)) return decline();
      if (null) continue;
      if (key == "limit") {
        std::int64_t value;
        if (member.get_int64().get(value)) return decline();
        marks.Limit = value;
      } else {
        std::string_view value;
        if (member.get_string().get(value)) return decline();
        marks.SearchCursor = std::string(value);
      }
    } else if (key == "items") {
      if (items) return decline();
      items = true;
      od::array list;
      if (member.get_array().get(list)) return decline();
      for (auto element : list) {
        od::object item;
        if (element.get_object().get(item)) return decline();
        ++marks.Count;
        if (json) {
          if (!emitItem(item, items_->Item())) return decline();
        } else {
          if (!readRow(item, rows_.emplace_back(), wide)) return decline();
        }
      }
    } else if (!Skip(member)) {
      return decline();
    }
  }
  // Without an "items" list the page is for the generic decoding to judge.
  if (!items) return decline();
  marks_ = std::move(marks);
  return true;
}

}  // namespace monitoring::models
