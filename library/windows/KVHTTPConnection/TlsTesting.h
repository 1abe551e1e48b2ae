#pragma once
// Certificates made at test time for the https tests: a self-signed certificate for 127.0.0.1
// (its own authority, so a client that trusts it verifies the server), written as PEM files.
// Each call makes a new key, so a second call gives a "wrong authority" for the first server.

#include <stdexcept>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace KVHTTPConnectionTesting {

struct TTestCertificate {
  std::string CertFile;  // also the authority file a client trusts
  std::string KeyFile;
};

inline void AddExtension(X509* Cert, int Nid, const char* Value) {
  X509V3_CTX Context;
  X509V3_set_ctx_nodb(&Context);
  X509V3_set_ctx(&Context, Cert, Cert, nullptr, nullptr, 0);
  X509_EXTENSION* Extension = X509V3_EXT_conf_nid(nullptr, &Context, Nid, Value);
  if (!Extension) throw std::runtime_error("certificate extension");
  X509_add_ext(Cert, Extension, -1);
  X509_EXTENSION_free(Extension);
}

inline TTestCertificate MakeTestCertificate(const std::string& Folder, const std::string& Name) {
  TTestCertificate Result{Folder + "/" + Name + ".crt", Folder + "/" + Name + ".key"};
  EVP_PKEY* Key = EVP_EC_gen("P-256");
  X509* Cert = X509_new();
  if (!Key || !Cert) throw std::runtime_error("certificate key");
  unsigned char Serial[8];
  RAND_bytes(Serial, sizeof Serial);
  long SerialNumber = 1;
  for (unsigned char B : Serial) SerialNumber = (SerialNumber << 7) ^ B;
  X509_set_version(Cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(Cert), SerialNumber & 0x7FFFFFFF);
  X509_gmtime_adj(X509_getm_notBefore(Cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(Cert), 86400);
  X509_set_pubkey(Cert, Key);
  X509_NAME* Subject = X509_get_subject_name(Cert);
  X509_NAME_add_entry_by_txt(Subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(Cert, Subject);
  AddExtension(Cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(Cert, NID_subject_alt_name, "IP:127.0.0.1");
  X509_sign(Cert, Key, EVP_sha256());

  BIO* CertOut = BIO_new_file(Result.CertFile.c_str(), "w");
  BIO* KeyOut = BIO_new_file(Result.KeyFile.c_str(), "w");
  const bool Written =
      CertOut && KeyOut && PEM_write_bio_X509(CertOut, Cert) == 1 &&
      PEM_write_bio_PrivateKey(KeyOut, Key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  BIO_free(CertOut);
  BIO_free(KeyOut);
  X509_free(Cert);
  EVP_PKEY_free(Key);
  if (!Written) throw std::runtime_error("certificate files");
  return Result;
}

}  // namespace KVHTTPConnectionTesting
