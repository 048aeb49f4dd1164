#include "models/alerts_reader.hpp"

#include <utility>

#include "models/fast_reading.hpp"

namespace monitoring::models {

namespace od = simdjson::ondemand;

namespace {

// A member of an alert: a value of the field's type fills it, null leaves
// it. A value of another type makes the alert malformed: the reading
// declines, and the generic decoding names the alert and the member.
bool readText(od::value value, std::string& field) {
  od::json_type type;
  if (value.type().get(type)) return false;
  if (type == od::json_type::null) return ondemand::Skip(value);
  std::string_view text;
  if (type != od::json_type::string || !ondemand::Text(value, text)) return false;
  field.assign(text);
  return true;
}

bool readBool(od::value value, bool& field) {
  od::json_type type;
  if (value.type().get(type)) return false;
  if (type == od::json_type::null) return ondemand::Skip(value);
  return type == od::json_type::boolean && !value.get_bool().get(field);
}

// One element of the list: an object fills an alert, anything else stays an
// empty alert so that the positions of the others are kept.
bool readAlert(od::value value, Alert& alert) {
  od::json_type type;
  if (value.type().get(type)) return false;
  if (type != od::json_type::object) return ondemand::Skip(value);
  od::object object;
  if (value.get_object().get(object)) return false;
  bool seen[5] = {};
  for (auto field : object) {
    std::string_view key;
    od::value member;
    if (!ondemand::Member(field, key, member)) return false;
    int index = key == "type" ? 0 : key == "name" ? 1 : key == "enabled" ? 2 : key == "severityLabel" ? 3
              : key == "condition" ? 4 : -1;
    if (index < 0) {
      if (!ondemand::Skip(member)) return false;
      continue;
    }
    // A repeated member would need the generic reading's "last one wins".
    if (std::exchange(seen[index], true)) return false;
    bool ok = false;
    switch (index) {
      case 0: ok = readText(member, alert.Type); break;
      case 1: ok = readText(member, alert.NAME); break;
      case 2: ok = readBool(member, alert.Enabled); break;
      case 3: ok = readText(member, alert.SeverityLabel); break;
      default: ok = readText(member, alert.Condition); break;
    }
    if (!ok) return false;
  }
  return true;
}

// Walks the answer's "alerts" list: `begin` sees the list before its first
// element, `element` reads each one. False where the fast reading declines.
template <class Begin, class Element>
bool walkAlerts(std::string& body, Begin&& begin, Element&& element) {
  od::parser parser;
  od::document document;
  od::object answer;
  if (ondemand::Iterate(parser, body).get(document) || document.get_object().get(answer)) return false;
  bool listed = false;
  for (auto field : answer) {
    std::string_view key;
    od::value member;
    if (!ondemand::Member(field, key, member)) return false;
    if (key != "alerts") {
      if (!ondemand::Skip(member)) return false;
      continue;
    }
    if (listed) return false;
    listed = true;
    od::array list;
    if (member.get_array().get(list) || !begin(list)) return false;
    for (auto entry : list) {
      od::value item;
      if (entry.get(item) || !element(item)) return false;
    }
  }
  // An answer without the list, or with anything after the object, is for
  // the generic decoding to judge.
  return listed && ondemand::AtEnd(document);
}

}  // namespace

bool VisitAlerts(std::string& body, const AlertVisitor& visit) {
  // One record for all: its texts keep their room from one alert to the next.
  Alert alert;
  const auto begin = [](od::array&) { return true; };
  const auto element = [&](od::value item) {
    alert.Type.clear();
    alert.NAME.clear();
    alert.Enabled = false;
    alert.SeverityLabel.clear();
    alert.Condition.clear();
    if (!readAlert(item, alert)) return false;
    visit(alert);
    return true;
  };
  return walkAlerts(body, begin, element);
}

}  // namespace monitoring::models
