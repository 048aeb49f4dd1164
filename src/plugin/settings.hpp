#pragma once
// Every setting of a run, read once, here, from the environment the run is
// handed and the host's session, and handed down from here: where the
// platform is, its limits and trust, the trace, how the session is renewed
// and the API key to hold. Nothing below the run reads an environment. A
// variable that is set but empty counts as unset.

#include <string>

#include "api/platform.hpp"
#include "base/environment.hpp"
#include "sdk/session/session_check.hpp"

namespace monitoring::plugin {

// How the run's terminal shows text.
struct TerminalSettings {
  // Ambiguous-width characters take two columns (sdk::terminal::EastAsianRule
  // of MONITORING_EAST_ASIAN_WIDTH, the console's code page and the first
  // non-empty of LC_ALL, LC_CTYPE, LANG).
  bool EastAsianWidth = false;
  std::string Term;  // TERM: the live line needs one, and not "dumb"
};

struct Settings {
  api::PlatformSettings Platform;
  TerminalSettings Terminal;
  sdk::session::RenewalSettings Renewal;  // IAM_ENDPOINT, MONITORING_IAM_CLIENT_SECRET
  // CORVANCLOUD_API_KEY, else NIMBREL_API_KEY: never sent by this plugin,
  // only held as a secret so that the trace masks it wherever it appears.
  std::string APIKey;
};

// The environment's variables over the defaults (api::DefaultPlatformSettings)
// and the host's values:
//   the request time limit: CORVANCLOUD_HTTP_TIMEOUT (else
//     NIMBREL_HTTP_TIMEOUT) when it is a positive whole number, else the
//     host's HTTPTimeout when positive, else 60 seconds;
//   the trace: CORVANCLOUD_TRACE (else NIMBREL_TRACE), else the host's Trace.
Settings ReadSettings(const Environment& environment, sdk::session::HostSession& host);

}  // namespace monitoring::plugin
