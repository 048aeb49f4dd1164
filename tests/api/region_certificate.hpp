/*
 * Builds a self-signed RSA certificate in the constructor and writes it as PEM to a file in the
 * temporary directory; the destructor removes that file again. The certificate names itself as
 * issuer, carries the given subjectAltName and is marked as a CA, so the same PEM file can stand
 * as its own trust anchor. Key gives the matching private key. Copying is deleted, so one object
 * owns both the file and the OpenSSL handles.
 */
#pragma once
// A throwaway self-signed certificate for the given DNS names, written as PEM
// to a temporary file so that a test can trust it through SSL_CERT_FILE.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace monitoring::testing {

class NamedCertificate {
 public:
  // `altNames` in the subjectAltName form, e.g. "DNS:us-south.localhost".
  NamedCertificate(const std::string& commonName, const std::string& altNames) {
    // A fresh 2048-bit key for each object; a null result here or from X509_new becomes an
    // exception on the next check.
    key_.reset(EVP_RSA_gen(2048));
    cert_.reset(X509_new());
    if (!key_ || !cert_) throw std::runtime_error("cannot create a test certificate");
    X509* x = cert_.get();
    // The value 2 means an X.509 v3 certificate, which extensions such as subjectAltName require.
    X509_set_version(x, 2);
    // The serial number is the current time in seconds.
    ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(std::time(nullptr)));
    // Valid from an hour before now to a day after, so a small clock difference does not make the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key_.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // Issuer equals subject because the certificate is signed with its own key below.
    X509_set_issuer_name(x, name);
    AddExtension(NID_subject_alt_name, altNames.c_str());
    // CA:TRUE lets this certificate act as its own root when the PEM is loaded as the trusted
    // file.
    AddExtension(NID_basic_constraints, "critical,CA:TRUE");
    X509_sign(x, key_.get(), EVP_sha256());
    // The process id and this object's address make the name differ between objects alive at once
    // and between test processes running side by side.
    pem_ = std::filesystem::temp_directory_path() /
           ("region-cert-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) +
            ".pem");
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pem_.c_str(), "w"), &std::fclose);
    if (!file || PEM_write_X509(file.get(), x) != 1) throw std::runtime_error("cannot write the test certificate");
  }
  // The error_code overload keeps the destructor from throwing when removal fails.
  ~NamedCertificate() {
    std::error_code ignored;
    std::filesystem::remove(pem_, ignored);
  }
  NamedCertificate(const NamedCertificate&) = delete;
  NamedCertificate& operator=(const NamedCertificate&) = delete;

  X509* Certificate() const { return cert_.get(); }
  EVP_PKEY* Key() const { return key_.get(); }
  const std::filesystem::path& PemFile() const { return pem_; }

 private:
  struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
  };
  struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };

  // The context gives the certificate as both issuer and subject. X509_add_ext stores a copy of
  // the extension, so the local one is freed afterwards.
  void AddExtension(int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert_.get(), cert_.get(), nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("cannot add a certificate extension");
    X509_add_ext(cert_.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }

  std::unique_ptr<X509, X509Free> cert_;
  std::unique_ptr<EVP_PKEY, KeyFree> key_;
  std::filesystem::path pem_;
};

}  // namespace monitoring::testing
