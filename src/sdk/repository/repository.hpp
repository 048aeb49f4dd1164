/*
 * Declares the two configuration file types, factories that build each of them from a Persistor
 * given an ErrorHandler, and the repository class that answers ReadWriter's settings and session
 * queries from the pair of files it holds.
 */
#pragma once
// The files behind the repository and the class behind ReadWriter.
// Internal: use read_writer.hpp (the SDK surface builds its full repository
// on the same files).

#include <memory>

#include "sdk/configuration/cf_config_data.hpp"
#include "sdk/configuration/config_file.hpp"
#include "sdk/configuration/qv_config_data.hpp"
#include "sdk/repository/read_writer.hpp"

namespace monitoring::sdk::configuration {

using qvConfig = ConfigFile<QVConfigData>;
using cfConfig = ConfigFile<CFConfigData>;

// Both factories take the persistor by shared pointer, so one persistor can back both files.
std::shared_ptr<qvConfig> createNimbrelConfigFromPersistor(std::shared_ptr<Persistor> persistor,
                                                           ErrorHandler errHandler);
std::shared_ptr<cfConfig> createCFConfigFromPersistor(std::shared_ptr<Persistor> persistor,
                                                      ErrorHandler errHandler);

class repository final : public ReadWriter {
 public:
  // Moves the two pointers in, so the repository shares ownership of both files with whoever built
  // them.
  repository(std::shared_ptr<qvConfig> qv, std::shared_ptr<cfConfig> cf) : qv_(std::move(qv)), cf_(std::move(cf)) {}

  std::string ColorEnabled() override;
  Region CurrentRegion() override;
  ResourceGroup CurrentResourceGroup() override;
  int HTTPTimeout() override;
  std::string IAMEndpoint() override;
  std::string IAMRefreshToken() override;
  std::string IAMToken() override;
  bool IsLoggedIn() override;
  std::string Locale() override;
  std::string Trace() override;
  session::StoredRenewal StoreRenewedIAMTokens(const std::string& renewedFrom, const std::string& token,
                                               const std::string& refreshToken) override;
  bool AdoptStoredIAMSession(const std::string& refused) override;

 private:
  // Held shared, so both files stay alive at least as long as the repository does.
  std::shared_ptr<qvConfig> qv_;
  std::shared_ptr<cfConfig> cf_;
};

}  // namespace monitoring::sdk::configuration
