#pragma once
// Certificates made when a test runs, so that none is kept in the tree and none expires: a
// certificate authority of the test's own and a server certificate it signs for 127.0.0.1
// (an IP subject alternative name, as a client checking the host it dialled requires). Keys are
// P-256; every certificate is valid from an hour ago for a day. Written as PEM files.
// Raises std::runtime_error when OpenSSL refuses a step.

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace PostwickTesting {

struct TTestCertificates {
  std::string AuthorityFile;    // the authority's certificate: what a client is told to trust
  std::string CertificateFile;  // the server's certificate
  std::string KeyFile;          // the server's private key
};

namespace CertificateDetail {

using TKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using TCert = std::unique_ptr<X509, decltype(&X509_free)>;

inline void Check(bool Ok, const char* Step) {
  if (!Ok) throw std::runtime_error(std::string("test certificate: ") + Step);
}

inline TKey NewKey() {
  TKey Key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Check(Key != nullptr, "key");
  return Key;
}

// A certificate of Subject for Key, signed by IssuerKey as Issuer (itself when nullptr), with
// the given extensions ("name", "value" pairs).
inline TCert NewCertificate(const char* Subject, EVP_PKEY* Key, X509* Issuer, EVP_PKEY* IssuerKey,
                            long Serial,
                            std::initializer_list<std::pair<int, const char*>> Extensions) {
  TCert Cert(X509_new(), X509_free);
  Check(Cert != nullptr, "certificate");
  X509* C = Cert.get();
  Check(X509_set_version(C, 2) == 1, "version");
  Check(ASN1_INTEGER_set(X509_get_serialNumber(C), Serial) == 1, "serial");
  Check(X509_gmtime_adj(X509_getm_notBefore(C), -3600) != nullptr, "not before");
  Check(X509_gmtime_adj(X509_getm_notAfter(C), 86400) != nullptr, "not after");
  Check(X509_set_pubkey(C, Key) == 1, "public key");
  X509_NAME* Name = X509_get_subject_name(C);
  Check(X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(Subject), -1, -1, 0) == 1,
        "subject");
  X509* Signer = Issuer != nullptr ? Issuer : C;
  Check(X509_set_issuer_name(C, X509_get_subject_name(Signer)) == 1, "issuer");
  X509V3_CTX Context;
  X509V3_set_ctx_nodb(&Context);
  X509V3_set_ctx(&Context, Signer, C, nullptr, nullptr, 0);
  for (const auto& [Nid, Value] : Extensions) {
    X509_EXTENSION* Extension = X509V3_EXT_conf_nid(nullptr, &Context, Nid, Value);
    Check(Extension != nullptr, "extension");
    const bool Added = X509_add_ext(C, Extension, -1) == 1;
    X509_EXTENSION_free(Extension);
    Check(Added, "extension");
  }
  Check(X509_sign(C, IssuerKey != nullptr ? IssuerKey : Key, EVP_sha256()) > 0, "signature");
  return Cert;
}

template <typename TWrite>
void WritePem(const std::string& File, TWrite Write) {
  std::unique_ptr<FILE, decltype(&std::fclose)> Out(std::fopen(File.c_str(), "w"), std::fclose);
  Check(Out != nullptr, "file");
  Check(Write(Out.get()) == 1, "PEM");
}

}  // namespace CertificateDetail

// Makes the authority and the server's certificate and key in Folder.
inline TTestCertificates MakeTestCertificates(const std::string& Folder) {
  using namespace CertificateDetail;
  const TKey AuthorityKey = NewKey();
  const TCert Authority =
      NewCertificate("Postwick test authority", AuthorityKey.get(), nullptr, nullptr, 1,
                     {{NID_basic_constraints, "critical,CA:TRUE"},
                      {NID_key_usage, "critical,keyCertSign,cRLSign"},
                      {NID_subject_key_identifier, "hash"}});
  const TKey ServerKey = NewKey();
  const TCert Server =
      NewCertificate("127.0.0.1", ServerKey.get(), Authority.get(), AuthorityKey.get(), 2,
                     {{NID_basic_constraints, "critical,CA:FALSE"},
                      {NID_key_usage, "critical,digitalSignature"},
                      {NID_ext_key_usage, "serverAuth"},
                      {NID_subject_alt_name, "IP:127.0.0.1"},
                      {NID_authority_key_identifier, "keyid:always"}});
  TTestCertificates Files{Folder + "/authority.pem", Folder + "/server.pem",
                          Folder + "/server.key"};
  WritePem(Files.AuthorityFile, [&](FILE* F) { return PEM_write_X509(F, Authority.get()); });
  WritePem(Files.CertificateFile, [&](FILE* F) { return PEM_write_X509(F, Server.get()); });
  WritePem(Files.KeyFile, [&](FILE* F) {
    return PEM_write_PrivateKey(F, ServerKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return Files;
}

}  // namespace PostwickTesting
