/*
 * Makes X.509 certificates on fresh P-256 keys with OpenSSL: an authority, leaves it signs and
 * self-signed leaves. All three go through makeCertificate, which fills in the fields, adds the
 * extensions and signs. Keys and certificates are kept and returned as PEM text and parsed again
 * when needed, so no OpenSSL object outlives a call.
 */
#include "testing/backend/core/test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"

namespace korvel::testing::backend {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  check(key != nullptr, "key generation");
  return key;
}

Key readKey(const std::string& pem) {
  // The BIO reads the string's own memory without copying it, so pem must stay alive and unchanged
  // until parsing ends.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  check(key != nullptr, "reading a key");
  return key;
}

Cert readCert(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  check(cert != nullptr, "reading a certificate");
  return cert;
}

std::string pemOf(X509* cert) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  check(PEM_write_bio_X509(bio.get(), cert) == 1, "writing a certificate");
  char* data = nullptr;
  // data points into the BIO's buffer, so the text is copied out before the BIO is freed on
  // return.
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

std::string pemOf(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // No cipher and no passphrase are given, so the key is written as unencrypted PEM.
  check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "writing a key");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  // The context tells OpenSSL which certificates to take key identifiers from: "hash" is computed
  // from the subject's public key, "keyid" is copied from the issuer. The subject's key must
  // therefore be set before this is called.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "making an extension");
  // X509_add_ext stores a copy, at the end for position -1, so the extension made here still has
  // to be freed.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `subjectKey`, signed by issuerKey (issuer null: self-signed).
Cert makeCertificate(const std::string& commonName, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey,
                     bool authority, const CertificateRequest& request) {
  Cert cert(X509_new(), X509_free);
  check(cert != nullptr, "allocating");
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the serial positive within its 16 bytes; a first byte of 0xff
  // becomes 0x7f.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Both offsets are seconds from now. The negated one moves the start into the past, so 3600
  // gives a certificate valid since an hour ago.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -static_cast<long>(request.validFromAgo.count()));
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(request.validFor.count()));
  X509_set_pubkey(cert.get(), subjectKey);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Korvel test backend"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  // A self-signed certificate is its own issuer, so its subject name must be complete before it is
  // copied as the issuer name below.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // "always" makes this fail if the issuer has no subject key identifier; an authority made here
  // has one from the line above.
  if (issuer != nullptr) addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (authority) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    // A signing-only usage is enough for an elliptic curve key, which signs the TLS handshake and
    // does not encrypt a key.
    addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), signer, NID_ext_key_usage, request.client ? "clientAuth" : "serverAuth");
    std::string san;
    for (const auto& dns : request.dnsNames) san += (san.empty() ? "DNS:" : ",DNS:") + dns;
    for (const auto& ip : request.ipAddresses) san += (san.empty() ? "IP:" : ",IP:") + ip;
    if (!san.empty()) addExtension(cert.get(), signer, NID_subject_alt_name, san);
  }
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature's length, or 0 on failure.
  check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : subjectKey, EVP_sha256()) > 0, "signing");
  return cert;
}

std::string leafName(const CertificateRequest& request) {
  if (!request.commonName.empty()) return request.commonName;
  if (!request.dnsNames.empty()) return request.dnsNames.front();
  if (!request.ipAddresses.empty()) return request.ipAddresses.front();
  return "korvel test server";
}

}  // namespace

TestCa::TestCa(const std::string& commonName) {
  Key key = newKey();
  CertificateRequest validity;
  validity.validFor = std::chrono::hours(24 * 365);
  // Null issuer and issuer key make the authority sign itself; it is valid for 365 days.
  Cert cert = makeCertificate(commonName, key.get(), nullptr, nullptr, true, validity);
  _authority = {pemOf(cert.get()), pemOf(key.get())};
}

KeyPair TestCa::issue(const CertificateRequest& request) const {
  Key caKey = readKey(_authority.privateKeyPem);
  Cert caCert = readCert(_authority.certificatePem);
  // Each call makes a new key, so two certificates issued for the same request have different
  // pins.
  Key key = newKey();
  Cert cert = makeCertificate(leafName(request), key.get(), caCert.get(), caKey.get(), false, request);
  return {pemOf(cert.get()), pemOf(key.get())};
}

KeyPair TestCa::selfSigned(const CertificateRequest& request) {
  Key key = newKey();
  // The authority flag is false, so the result is a CA:FALSE leaf that does not chain to any
  // TestCa.
  Cert cert = makeCertificate(leafName(request), key.get(), nullptr, nullptr, false, request);
  return {pemOf(cert.get()), pemOf(key.get())};
}

std::vector<std::uint8_t> certificateDer(const std::string& certificatePem) {
  Cert cert = readCert(certificatePem);
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, which is why it is released with
  // OPENSSL_free after the copy.
  const int length = i2d_X509(cert.get(), &der);
  check(length > 0, "encoding a certificate");
  std::vector<std::uint8_t> bytes(der, der + length);
  OPENSSL_free(der);
  return bytes;
}

std::string spkiPin(const std::string& certificatePem) {
  Cert cert = readCert(certificatePem);
  unsigned char* der = nullptr;
  // The pin covers the whole SubjectPublicKeyInfo, algorithm included, and not the certificate, so
  // a new certificate on the same key keeps its pin.
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), &der);
  check(length > 0, "encoding a public key");
  const crypto::Sha256Digest digest = crypto::sha256(crypto::ByteView(der, static_cast<std::size_t>(length)));
  OPENSSL_free(der);
  return crypto::base64Encode(crypto::ByteView(digest.data(), digest.size()));
}

}  // namespace korvel::testing::backend
