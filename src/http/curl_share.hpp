#pragma once
// Process-wide libcurl state: the lazy global initialisation and the one
// connection cache (connections, DNS answers, TLS sessions) that every
// CurlTransport shares. Internal to the transport.

#include <curl/curl.h>

namespace monitoring::http::detail {

// Initialises libcurl on first use and returns the shared handle; nullptr
// when libcurl could not be initialised.
CURLSH* SharedCache();

}  // namespace monitoring::http::detail
