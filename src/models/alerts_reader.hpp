#pragma once
// Reads an alert API answer straight into the alerts a listing keeps: each
// alert is decoded and tested as it is read, so a filter never copies the
// whole list. Like the search page reader it declines anything it cannot read
// exactly as the generic decoding (DecodeAlerts) would, and every answer that
// decoding refuses (an alert with a member of the wrong type); the caller then
// decodes the body that way and filters the result or reports the refusal.

#include <functional>
#include <optional>
#include <string>

#include "models/monitoring_records.hpp"

namespace monitoring::models {

// Keeps an alert when it returns true.
using AlertTest = std::function<bool(const Alert&)>;

// Hands each alert of the answer to `visit` as it is read, in the answer's
// order (a listing tests it there against its filter, an AlertTest), in one record reused for every alert (a listing of many thousands
// keeps none of them; a record is valid during its call only). False when the
// answer was declined, possibly after some alerts were visited: those are
// then to be forgotten and the answer decoded the generic way. The body's
// capacity may grow.
using AlertVisitor = std::function<void(const Alert&)>;
bool VisitAlerts(std::string& body, const AlertVisitor& visit);

}  // namespace monitoring::models
