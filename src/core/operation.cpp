/*
 * Collects an operation's path, header, query and body parts through chainable setters. Send hands
 * them to RequestBuilder in a fixed order and passes the built request to the service with a
 * raw-object result slot. Send also stores the sent URL, which CheckRequired and
 * UnexpectedDocument put into their errors, so those two describe the request only after Send has
 * run.
 */
#include "core/operation.hpp"

#include "core/user_agent.hpp"
#include "http/unexpected_answer.hpp"

namespace monitoring::core {

Operation::Operation(BaseService& service, const http::Context& context, std::string method, std::string path)
    : service_(service), context_(context), method_(std::move(method)), path_(std::move(path)) {}

Operation& Operation::PathParam(const std::string& name, const std::string& value) {
  // A repeated name overwrites the earlier value; the value is escaped and substituted later, in
  // ResolveRequestURL.
  pathParams_[name] = value;
  return *this;
}

Operation& Operation::OptionHeaders(const std::map<std::string, std::string>& headers) {
  optionHeaders_ = headers;
  return *this;
}

Operation& Operation::HeaderParam(const std::string& name, const std::optional<std::string>& value) {
  // An absent value adds nothing, so optional parameters can be passed unconditionally; repeated
  // names are all kept, in call order.
  if (value) headerParams_.emplace_back(name, *value);
  return *this;
}

Operation& Operation::QueryParam(const std::string& name, const std::optional<std::string>& value) {
  if (value) queryParams_.emplace_back(name, *value);
  return *this;
}

Operation& Operation::QueryParam(const std::string& name, const std::optional<std::int64_t>& value) {
  if (value) queryParams_.emplace_back(name, std::to_string(*value));
  return *this;
}

Operation& Operation::QueryParam(const std::string& name, const std::optional<std::vector<std::string>>& value) {
  if (!value) return *this;
  std::string joined;
  // The values are joined with commas into one parameter: {"a","b"} gives "a,b". A present but
  // empty list still adds the name, with an empty value.
  for (size_t i = 0; i < value->size(); ++i) joined += (i ? "," : "") + (*value)[i];
  queryParams_.emplace_back(name, std::move(joined));
  return *this;
}

Operation& Operation::JSONBody(nlohmann::json body) {
  body_ = std::move(body);
  return *this;
}

Operation& Operation::RequireMember(std::string name) {
  required_.push_back(std::move(name));
  return *this;
}

Status Operation::CheckRequired(const nlohmann::json& raw, const std::shared_ptr<DetailedResponse>& response) const {
  for (const auto& name : required_) {
    const auto member = raw.find(name);
    // A member counts as missing when it is absent or JSON null; the first missing name, in
    // required_ order, is the one reported.
    if (member != raw.end() && !member->is_null()) continue;
    Error error = http::NewUnexpectedAnswerError(url_, response->StatusCode,
                                                 http::HeaderGet(response->Headers, "Content-Type"),
                                                 "the answer has no \"" + name + "\" member");
    // The any_cast relies on NewUnexpectedAnswerError's payload being an UnexpectedAnswer;
    // attaching the response lets callers still read the status and headers.
    std::any_cast<http::UnexpectedAnswer&>(error.payload).response = response;
    return Fail(std::move(error));
  }
  return {};
}

Error Operation::UnexpectedDocument(const Error& decoding, const std::shared_ptr<DetailedResponse>& response) const {
  Error error = http::NewUnexpectedAnswerError(url_, response->StatusCode,
                                               http::HeaderGet(response->Headers, "Content-Type"), decoding.message);
  // The message is set to the decoder's text alone.
  error.message = decoding.message;
  std::any_cast<http::UnexpectedAnswer&>(error.payload).response = response;
  return error;
}

Operation& Operation::ReadBody(BodyReader reader) {
  reader_ = std::move(reader);
  return *this;
}

Result<std::shared_ptr<DetailedResponse>> Operation::Send() {
  RequestBuilder builder(method_);
  builder.WithContext(context_);
  builder.EnableGzipCompression = service_.GetEnableGzipCompression();
  if (auto resolved = builder.ResolveRequestURL(service_.GetServiceURL(), path_, pathParams_); !resolved) {
    return Fail(resolved.error());
  }
  for (const auto& [name, value] : optionHeaders_) builder.AddHeader(name, value);
  builder.AddHeader("User-Agent", ClientLibraryHeader());
  builder.AddHeader("Accept", "application/json");
  if (body_) builder.AddHeader("Content-Type", "application/json");
  for (const auto& [name, value] : headerParams_) builder.AddHeader(name, value);
  for (const auto& [name, value] : queryParams_) builder.AddQuery(name, value);
  if (body_) {
    if (auto set = builder.SetBodyContentJSON(*body_); !set) return Fail(set.error());
  }
  auto built = builder.Build();
  if (!built) return Fail(built.error());
  url_ = built->request.url;
  // The reader is passed only when one was set; a null pointer tells the service that no body
  // reader applies.
  return service_.Request(std::move(*built), ResultKind::RawObject, reader_ ? &reader_ : nullptr);
}

}  // namespace monitoring::core
