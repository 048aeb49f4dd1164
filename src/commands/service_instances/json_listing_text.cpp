#include "commands/service_instances/json_listing_text.hpp"

#include <algorithm>

#include "base/memory_advice.hpp"

namespace monitoring::commands::service_instances {

JSONListingText::JSONListingText(std::optional<std::size_t> limit, std::size_t bound) : limit_(limit), text_(bound) {}

void JSONListingText::BeginPage(std::size_t bytes) {
  text_.Relieve();
  pageStart_ = text_.Size();
  itemsBeforePage_ = items_;
  // The indented text is a little longer than the compact page; memory
  // holds at most the bound and an item of it. Room for that at once, made
  // ready in one call, saves copying the text as it grows and taking its
  // memory a fault at a time.
  std::string& tail = text_.Tail();
  tail.reserve(std::min(tail.size() + bytes + bytes / 2, text_.Bound() + text_.Bound() / 8));
  PrepareLargeBuffer(tail);
  writer_.WriteTo(tail);
}

text::JSONValueSink& JSONListingText::Item() {
  // Past the limit (a service that sent more than was asked for), items go
  // nowhere.
  if (limit_ && items_ >= *limit_) return ignored_;
  if (!begun_) {
    begun_ = true;
    BeginPage(0);
  }
  // The items before are whole: what memory holds of them may move to the file.
  text_.Relieve();
  std::string& tail = text_.Tail();
  tail += items_++ > 0 ? ",\n  " : "\n  ";
  return writer_;
}

void JSONListingText::DiscardPage() {
  text_.Truncate(pageStart_);
  items_ = itemsBeforePage_;
  writer_.Reset();
}

Status JSONListingText::Print(std::ostream& out) {
  if (items_ == 0) {
    out << "[]\n";
  } else {
    out << '[';
    if (auto written = text_.WriteTo(out); !written) return written;
    out << "\n]\n";
  }
  out.flush();
  return {};
}

}  // namespace monitoring::commands::service_instances
