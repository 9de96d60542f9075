/*
 * Makes or reuses a private CA and a localhost server certificate. EnsureCertificates first asks
 * Usable whether the three PEM files read back, whether the key belongs to the server certificate
 * and whether the CA's key signed it. If any check fails, Make generates two fresh P-256 keys,
 * issues a self-signed CA and a server certificate signed by it through Issue, and writes the key,
 * the certificate and the CA. OpenSSL objects live in unique_ptrs with their own free functions.
 */
#include "sandbox/tls.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace vesk::sandbox {
namespace {

// Adapts an OpenSSL free function to unique_ptr, so every object below is released on each return
// path, failures included.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Num = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

constexpr long kDaySeconds = 24 * 60 * 60;
// Ten years of 365 days, which is 315,360,000 seconds from the moment of issue.
constexpr long kValidity = 10 * 365 * kDaySeconds;

// Reports the oldest queued OpenSSL error and clears the rest, so stale entries are not blamed on
// a later failure.
Error OpenSslError(const std::string& what) {
  const unsigned long code = ERR_get_error();
  char text[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return Error::New("sandbox certificates: " + what + ": " + text);
}

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // No config database is attached, so the values must be literal. The issuer is passed so that
  // keyid:always can read the issuer's subject key identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return added;
}

struct Extension {
  int nid;
  const char* value;
};

// A certificate for key with the given common name, signed by issuer's key
// (itself when issuer is null).
Result<Cert> Issue(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
                   std::initializer_list<Extension> extensions) {
  Cert cert(X509_new());
  Num serial(BN_new());
  // Version value 2 means X.509 v3, which the extensions need. The serial is 64 random bits, and
  // notBefore lies a day back. The && chain stops at the first failing call.
  bool ok = cert && serial && X509_set_version(cert.get(), 2) == 1 && BN_rand(serial.get(), 64, 0, 0) == 1 &&
            BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr &&
            X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDaySeconds) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidity) != nullptr &&
            X509_set_pubkey(cert.get(), key) == 1;
  X509_NAME* name = X509_get_subject_name(cert.get());
  ok = ok && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Vesk sandbox"),
                                        -1, -1, 0) == 1;
  ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name),
                                        -1, -1, 0) == 1;
  // With no issuer the certificate names itself as issuer and is signed with its own key, which
  // makes it a root.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  ok = ok && X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1;
  for (const Extension& e : extensions) ok = ok && AddExtension(cert.get(), signer, e.nid, e.value);
  // X509_sign answers the signature's length, so any value above zero is success.
  ok = ok && X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0;
  if (!ok) return OpenSslError(std::string("issuing ") + common_name);
  return cert;
}

// Created empty with the given mode first, so the contents are never readable by others.
Result<Bio> Create(const std::string& path, mode_t mode) {
  // The descriptor only creates the file with mode and is closed at once; BIO_new_file then
  // reopens it by path for the writing.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return Error::New("sandbox certificates: cannot create " + path);
  ::close(fd);
  Bio bio(BIO_new_file(path.c_str(), "w"));
  if (!bio) return OpenSslError("opening " + path);
  return bio;
}

Error WriteCert(const std::string& path, X509* cert) {
  Result<Bio> bio = Create(path, 0644);
  if (!bio.ok()) return bio.error();
  if (PEM_write_bio_X509(bio->get(), cert) != 1) return OpenSslError("writing " + path);
  return Error();
}

Error WriteKey(const std::string& path, EVP_PKEY* key) {
  Result<Bio> bio = Create(path, 0600);
  if (!bio.ok()) return bio.error();
  // With no cipher and no passphrase the key is written unencrypted, relying on the 0600 mode.
  if (PEM_write_bio_PrivateKey(bio->get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return OpenSslError("writing " + path);
  }
  return Error();
}

// The three files exist, the key is the certificate's and the CA signed it.
bool Usable(const TlsFiles& f) {
  Bio ca(BIO_new_file(f.ca.c_str(), "r")), cert_bio(BIO_new_file(f.certificate.c_str(), "r")),
      key_bio(BIO_new_file(f.key.c_str(), "r"));
  if (!ca || !cert_bio || !key_bio) {
    // Missing files are the first-start case; their queued errors are cleared so a later
    // OpenSslError does not report them.
    ERR_clear_error();
    return false;
  }
  Cert ca_cert(PEM_read_bio_X509(ca.get(), nullptr, nullptr, nullptr));
  Cert cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
  Key key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
  // The first check matches the key against the certificate's public key; the second verifies the
  // certificate's signature with the CA's public key.
  const bool usable = ca_cert && cert && key && X509_check_private_key(cert.get(), key.get()) == 1 &&
                      X509_verify(cert.get(), X509_get0_pubkey(ca_cert.get())) == 1;
  ERR_clear_error();
  return usable;
}

Error Make(const TlsFiles& f) {
  Key ca_key(EVP_EC_gen("P-256")), key(EVP_EC_gen("P-256"));
  if (!ca_key || !key) return OpenSslError("making keys");
  // The CA's subject key identifier is what the server certificate's authority key identifier
  // copies.
  Result<Cert> ca = Issue(ca_key.get(), "Vesk sandbox CA", nullptr, nullptr,
                          {{NID_basic_constraints, "critical,CA:TRUE"},
                           {NID_key_usage, "critical,keyCertSign,cRLSign"},
                           {NID_subject_key_identifier, "hash"}});
  if (!ca.ok()) return ca.error();
  Result<Cert> cert = Issue(key.get(), "localhost", ca->get(), ca_key.get(),
                            {{NID_basic_constraints, "critical,CA:FALSE"},
                             {NID_key_usage, "critical,digitalSignature"},
                             {NID_ext_key_usage, "serverAuth"},
                             {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"},
                             {NID_subject_key_identifier, "hash"},
                             {NID_authority_key_identifier, "keyid:always"}});
  if (!cert.ok()) return cert.error();
  // A failure part-way leaves a key, certificate and CA that do not match, which Usable rejects
  // next time, so all three are made again.
  if (Error err = WriteKey(f.key, key.get())) return err;
  if (Error err = WriteCert(f.certificate, cert->get())) return err;
  return WriteCert(f.ca, ca->get());
}

}  // namespace

Result<TlsFiles> EnsureCertificates(const std::string& dir) {
  TlsFiles f{dir + "/ca.pem", dir + "/server.pem", dir + "/server-key.pem"};
  if (Usable(f)) return f;
  if (Error err = Make(f)) return err;
  return f;
}

}  // namespace vesk::sandbox
