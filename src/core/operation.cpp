#include "core/operation.hpp"

#include "core/user_agent.hpp"

namespace monitoring::core {

Operation::Operation(BaseService& service, const http::Context& context, std::string method, std::string path)
    : service_(service), context_(context), method_(std::move(method)), path_(std::move(path)) {}

Operation& Operation::PathParam(const std::string& name, const std::string& value) {
  pathParams_[name] = value;
  return *this;
}

Operation& Operation::OptionHeaders(const std::map<std::string, std::string>& headers) {
  optionHeaders_ = headers;
  return *this;
}

Operation& Operation::HeaderParam(const std::string& name, const std::optional<std::string>& value) {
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
  for (size_t i = 0; i < value->size(); ++i) joined += (i ? "," : "") + (*value)[i];
  queryParams_.emplace_back(name, std::move(joined));
  return *this;
}

Operation& Operation::JSONBody(nlohmann::json body) {
  body_ = std::move(body);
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
  return service_.Request(std::move(*built), ResultKind::RawObject);
}

}  // namespace monitoring::core
