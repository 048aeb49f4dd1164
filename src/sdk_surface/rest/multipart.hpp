#pragma once
// multipart/form-data bodies, held whole in memory.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "sdk/rest/request.hpp"

namespace monitoring::sdk::rest {

struct MultipartBody {
  std::string contentType;  // "multipart/form-data; boundary=..."
  std::string body;
};

// Backslash -> two backslashes, double quote -> backslash + double quote.
std::string escapeQuotes(std::string_view s);

// File parts first (field names in ascending order), then the form fields.
// Every content that reads from a file is closed, whatever the outcome; a
// content that cannot be read fails the build.
Result<MultipartBody> BuildMultipart(const std::map<std::string, std::vector<File>>& files,
                                     const Values& fields);

}  // namespace monitoring::sdk::rest
