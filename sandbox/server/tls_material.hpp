#pragma once
// The sandbox's own certificate authority and server certificate, made fresh
// at every start so that no key ever lives in the repository.
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "base/error.hpp"

namespace monitoring::sandbox {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct TlsMaterial {
  PkeyPtr ca_key;
  X509Ptr ca_cert;
  PkeyPtr server_key;
  X509Ptr server_cert;
  std::string ca_pem;  // what clients trust
};

// DNS names go in as DNS entries, dotted-quad addresses as IP entries.
Result<TlsMaterial> MakeTlsMaterial(const std::vector<std::string>& names);

}  // namespace monitoring::sandbox
