#include "models/search_page_reader.hpp"

#include <utility>

#include "models/fast_reading.hpp"

namespace monitoring::models {

namespace od = simdjson::ondemand;
namespace dom = simdjson::dom;
using ondemand::Skip;

// The JSON form hands each item over as it walks it; the table forms read
// only a few members of each item, so the page is read and checked whole
// first and every other member is passed over in one step.
struct SearchPageReader::Parser {
  od::parser parser;
  dom::parser pageParser;
  dom::document page;
};

namespace {

constexpr const char* kNil = "<nil>";

// A property of an item as the table shows it. False for a container
// with a repeated key, which the writer refuses.
bool propertyText(dom::element value, std::string& cell) {
  switch (value.type()) {
    case dom::element_type::STRING:
      cell.assign(value.get_string().value_unsafe());
      return true;
    case dom::element_type::NULL_VALUE:
      cell = kNil;
      return true;
    case dom::element_type::BOOL:
      cell = value.get_bool().value_unsafe() ? "true" : "false";
      return true;
    case dom::element_type::OBJECT:
    case dom::element_type::ARRAY: {
      cell.clear();
      text::JSONTextWriter writer({.escapeHTML = false});
      writer.WriteTo(cell);
      return tape::Emit(value, writer);
    }
    default: {
      double number = 0;
      if (!tape::GenericNumber(value, number)) return false;
      cell = text::FormatJSONNumber(number);
      return true;
    }
  }
}

// The document fields the table shows; a document that is not an object
// leaves them empty, members of another type are ignored.
bool readDocument(dom::element value, InstanceRow& row, bool wide) {
  dom::object doc;
  if (value.get_object().get(doc)) return true;
  bool guid = false, id = false, state = false, parameters = false;
  // A second member of a shown name would need "the last one wins".
  auto once = [](bool& seen) { return !std::exchange(seen, true); };
  for (dom::key_value_pair field : doc) {
    const std::string_view key = field.key;
    if (key == "state") {
      if (!once(state)) return false;
      tape::LenientText(field.value, row.State);
    } else if (wide && key == "guid") {
      if (!once(guid)) return false;
      tape::LenientText(field.value, row.GUID);
    } else if (wide && key == "id") {
      if (!once(id)) return false;
      tape::LenientText(field.value, row.ID);
    } else if (key == "parameters") {
      if (!once(parameters)) return false;
      dom::object params;
      if (field.value.get_object().get(params)) continue;
      bool receiver = false;
      for (dom::key_value_pair param : params) {
        if (param.key != "default_receiver") continue;
        if (!once(receiver)) return false;
        tape::LenientBool(param.value, row.DefaultReceiver);
      }
    }
  }
  return true;
}

bool readRow(dom::object item, InstanceRow& row, bool wide) {
  row.Name = row.Region = row.ServiceName = kNil;
  if (wide) row.ResourceID = kNil;
  bool crn = false, name = false, region = false, service = false, resource = false, doc = false;
  auto once = [](bool& seen) { return !std::exchange(seen, true); };
  for (dom::key_value_pair field : item) {
    const std::string_view key = field.key;
    bool ok = true;
    if (key.empty()) {
      // The generic decoding refuses an item property without a name.
      return false;
    } else if (key == "crn") {
      // Not shown, but it must be what the record field takes: a text or null.
      ok = once(crn) && (field.value.is_string() || field.value.is_null());
    } else if (key == "name") {
      ok = once(name) && propertyText(field.value, row.Name);
    } else if (key == "region") {
      ok = once(region) && propertyText(field.value, row.Region);
    } else if (key == "service_name") {
      ok = once(service) && propertyText(field.value, row.ServiceName);
    } else if (wide && key == "resource_id") {
      ok = once(resource) && propertyText(field.value, row.ResourceID);
    } else if (key == "doc") {
      ok = once(doc) && readDocument(field.value, row, wide);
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
  return form_ == ListingForm::JSON ? readItems(body) : readRows(body);
}

bool SearchPageReader::readRows(std::string& body) {
  const std::size_t rowsBefore = rows_.size();
  auto decline = [&] {
    rows_.resize(rowsBefore);
    return false;
  };
  dom::element document;
  dom::object page;
  if (tape::Parse(parser_->pageParser, parser_->page, body).get(document) || document.get_object().get(page)) return decline();
  PageMarks marks;
  bool items = false, cursor = false, limit = false;
  const bool wide = form_ == ListingForm::WideTable;
  for (dom::key_value_pair field : page) {
    const std::string_view key = field.key;
    dom::element member = field.value;
    if (key == "search_cursor" || key == "limit") {
      bool& seen = key == "limit" ? limit : cursor;
      if (std::exchange(seen, true)) return decline();
      if (member.is_null()) continue;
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
      if (std::exchange(items, true)) return decline();
      dom::array list;
      if (member.get_array().get(list)) return decline();
      for (dom::element element : list) {
        dom::object item;
        if (element.get_object().get(item)) return decline();
        ++marks.Count;
        if (!readRow(item, rows_.emplace_back(), wide)) return decline();
      }
    }
  }
  // Without an "items" list the page is for the generic decoding to judge.
  if (!items) return decline();
  marks_ = std::move(marks);
  return true;
}

bool SearchPageReader::readItems(std::string& body) {
  items_->BeginPage(body.size());
  PageMarks marks;
  auto decline = [&] {
    items_->DiscardPage();
    return false;
  };

  auto document = ondemand::Iterate(parser_->parser, body);
  od::object page;
  if (document.error() || document.get_object().get(page)) return decline();
  bool items = false, cursor = false, limit = false;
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
        if (!emitItem(item, items_->Item())) return decline();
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
