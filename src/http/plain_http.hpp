#pragma once
// Every request of this program carries a credential: the bearer token of
// the platform's services, the refresh token and the client's Basic
// credentials of the token service. Over plain http:// anyone on the way
// reads them, so the transport refuses such a request before anything is
// sent, wherever its URL came from (IAM_ENDPOINT, the host's IAMEndpoint, a
// base URL setting). Only a request that stays on this computer may go
// unencrypted: 127.0.0.0/8, [::1], localhost and *.localhost (which libcurl
// resolves to loopback itself), where local servers and the sandbox answer.
//
//   RefusePlainHTTP("http://iam.example.com/identity/token") -> an Error
//   RefusePlainHTTP("http://127.0.0.1:8080/x")                -> nothing

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace monitoring::http {

// The payload of the refusal.
struct PlainHTTPRefusal {
  std::string address;  // scheme, host and port of the refused URL: "http://iam.example.com"
};

// A host (without port; an IPv6 address in brackets) that is this computer.
bool IsLoopbackHost(std::string_view host);

// The refusal of a URL that would go out unencrypted to another computer: its
// scheme is http (letter case aside) or missing, which libcurl takes for
// http. Kind Validation, cause PlainHTTPRefused, the text English and
// complete. Nothing for https:// and for loopback.
std::optional<Error> RefusePlainHTTP(const std::string& url);
// The record inside an error, or null when it carries none.
const PlainHTTPRefusal* AsPlainHTTPRefusal(const Error& error);

}  // namespace monitoring::http
