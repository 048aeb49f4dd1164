#pragma once
// The configuration repository: the single object through which the plugin
// reads the host's configuration and stores a renewed session. It joins the
// host file and the Cloud Foundry file (whose access token also counts as a
// login). Getters read under the file's shared lock (loading the file at the
// first access). No operation returns an error: load and save failures go to
// the handler given at construction, and getters then answer from the
// record. Every other setting, the setters and the Cloud Foundry side are
// the SDK surface's (sdk_surface/repository/full_read_writer.hpp).

#include <memory>
#include <string>

#include "sdk/configuration/config_file.hpp"
#include "sdk/configuration/persistor.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/session/renewed_save.hpp"
#include "sdk/session/session_check.hpp"

namespace monitoring::sdk::configuration {

// The IAM tokens (IAMToken, IAMRefreshToken) and the storing of a renewed
// IAM session come from session::IAMSessionStore, through the host session
// a run's session check reads (session::HostSession: also IsLoggedIn,
// IAMEndpoint, HTTPTimeout and Trace).
class ReadWriter : public session::HostSession {
 public:
  virtual ~ReadWriter() = default;

  virtual std::string ColorEnabled() = 0;
  virtual Region CurrentRegion() = 0;  // MCCPID from RegionID, Name from Region
  virtual ResourceGroup CurrentResourceGroup() = 0;
  virtual std::string Locale() = 0;
};

// The repository over the host files of ConfigDir().
std::unique_ptr<ReadWriter> NewCoreConfig(ErrorHandler errHandler);
std::unique_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cfConfigPath, const std::string& configPath,
                                                  ErrorHandler errHandler);
// Nothing is loaded here; the only access is cfPersistor->Exists(), which
// decides whether the Cloud Foundry record starts with the community plugin
// repository.
std::unique_ptr<ReadWriter> NewCoreConfigFromPersistor(std::shared_ptr<Persistor> cfPersistor,
                                                       std::shared_ptr<Persistor> qvPersistor,
                                                       ErrorHandler errHandler);

}  // namespace monitoring::sdk::configuration
