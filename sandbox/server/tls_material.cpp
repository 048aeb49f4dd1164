#include "tls_material.hpp"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <random>

namespace monitoring::sandbox {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

PkeyPtr makeKey() { return PkeyPtr(EVP_EC_gen("P-256")); }

bool addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

X509Ptr newCert(EVP_PKEY* key, const std::string& common_name, long serial) {
  X509Ptr cert(X509_new());
  if (!cert) return nullptr;
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Back-dated an hour so a slightly skewed clock still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, (const unsigned char*)"Corvan Sandbox", -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char*)common_name.c_str(), -1, -1, 0);
  return cert;
}

std::string subjectAltNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    in_addr addr{};
    bool is_ip = inet_pton(AF_INET, name.c_str(), &addr) == 1;
    if (!out.empty()) out += ",";
    out += (is_ip ? "IP:" : "DNS:") + name;
  }
  return out;
}

Result<std::string> toPem(X509* cert) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return Fail("cannot encode the CA certificate");
  char* data = nullptr;
  long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, (std::size_t)length);
}

// Signs cert with key (ECDSA, SHA-256), choosing among the signatures one
// whose two numbers each take exactly 32 bytes in DER (no sign byte, no
// leading zero byte cut off): some verifiers (wine's crypt32, which the
// Windows program uses) misread the others now and then, and a client that
// fails one handshake in a hundred makes a flaky test. Signing is random, so
// about every fourth signature qualifies.
bool signPlainly(X509* cert, EVP_PKEY* key) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (X509_sign(cert, key, EVP_sha256()) == 0) return false;
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, cert);
    const unsigned char* der = ASN1_STRING_get0_data(signature);
    const int length = ASN1_STRING_length(signature);
    // 30 44 | 02 20 r(32) | 02 20 s(32), each number below 2^255.
    if (length == 70 && der[0] == 0x30 && der[1] == 68 && der[2] == 0x02 && der[3] == 32 && der[4] < 0x80 &&
        der[4] != 0 && der[36] == 0x02 && der[37] == 32 && der[38] < 0x80 && der[38] != 0) {
      return true;
    }
  }
  return X509_sign(cert, key, EVP_sha256()) != 0;
}

// Every sandbox makes a CA of its own: its name and serial numbers are its
// own too, so that a client which keeps certificates it has seen (Windows'
// chain engine under wine) never takes one sandbox's CA for another's.
long randomSerial() {
  static std::mt19937_64 random{std::random_device{}()};
  return static_cast<long>(random() >> 2) + 3;
}

Result<void> makeCa(TlsMaterial& m) {
  m.ca_key = makeKey();
  if (!m.ca_key) return Fail("cannot generate the CA key");
  const long serial = randomSerial();
  m.ca_cert = newCert(m.ca_key.get(), "Corvan Sandbox CA " + std::to_string(serial), serial);
  if (!m.ca_cert) return Fail("cannot create the CA certificate");
  X509_set_issuer_name(m.ca_cert.get(), X509_get_subject_name(m.ca_cert.get()));
  X509* ca = m.ca_cert.get();
  if (!addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
      !addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !addExtension(ca, ca, NID_subject_key_identifier, "hash")) {
    return Fail("cannot add the CA certificate's extensions");
  }
  if (!signPlainly(ca, m.ca_key.get())) return Fail("cannot sign the CA certificate");
  return {};
}

Result<void> makeServer(TlsMaterial& m, const std::vector<std::string>& names) {
  m.server_key = makeKey();
  if (!m.server_key) return Fail("cannot generate the server key");
  m.server_cert = newCert(m.server_key.get(), names.empty() ? "localhost" : names.front(), randomSerial());
  if (!m.server_cert) return Fail("cannot create the server certificate");
  X509* cert = m.server_cert.get();
  X509_set_issuer_name(cert, X509_get_subject_name(m.ca_cert.get()));
  if (!addExtension(cert, m.ca_cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !addExtension(cert, m.ca_cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
      !addExtension(cert, m.ca_cert.get(), NID_ext_key_usage, "serverAuth") ||
      !addExtension(cert, m.ca_cert.get(), NID_authority_key_identifier, "keyid:always") ||
      !addExtension(cert, m.ca_cert.get(), NID_subject_alt_name, subjectAltNames(names))) {
    return Fail("cannot add the server certificate's extensions");
  }
  if (!signPlainly(cert, m.ca_key.get())) return Fail("cannot sign the server certificate");
  return {};
}

}  // namespace

Result<TlsMaterial> MakeTlsMaterial(const std::vector<std::string>& names) {
  TlsMaterial m;
  if (auto ok = makeCa(m); !ok) return Fail(ok.error());
  if (auto ok = makeServer(m, names); !ok) return Fail(ok.error());
  auto pem = toPem(m.ca_cert.get());
  if (!pem) return Fail(pem.error());
  m.ca_pem = std::move(*pem);
  return m;
}

}  // namespace monitoring::sandbox
