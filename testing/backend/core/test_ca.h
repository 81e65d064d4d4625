#pragma once

// Certificates for the local test backend, made at start with OpenSSL (EC P-256): a test
// certificate authority, leaves it signs, and self-signed certificates (the mirror's, and
// a "wrong" one for TLS faults). Nothing is read from or written to disk here.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::testing::backend {

struct KeyPair {
  std::string certificatePem;
  std::string privateKeyPem;
};

struct CertificateRequest {
  std::vector<std::string> dnsNames;  // "api.example.test", "*.mirror.test"
  std::vector<std::string> ipAddresses;  // "127.0.0.1"
  std::chrono::seconds validFor = std::chrono::hours(24 * 30);
  std::chrono::seconds validFromAgo = std::chrono::hours(1);
  // The subject's common name; empty: the first DNS name, else the first address.
  std::string commonName;
  // A client certificate (extended key usage clientAuth, as a TLS server that checks its
  // clients asks for) in place of a server certificate.
  bool client = false;
};

// The DER bytes of the (first) certificate of a PEM text; throws std::runtime_error when it
// holds none.
std::vector<std::uint8_t> certificateDer(const std::string& certificatePem);

// The base64 SHA-256 of the DER SubjectPublicKeyInfo of the (first) certificate of a PEM
// text, as key pins name it; throws std::runtime_error when it holds none.
std::string spkiPin(const std::string& certificatePem);

class TestCa {
 public:
  // A fresh authority named `commonName`. Throws std::runtime_error when OpenSSL fails.
  explicit TestCa(const std::string& commonName);

  const KeyPair& authority() const { return _authority; }
  // A server (or, with `request.client`, a client) certificate signed by this authority.
  KeyPair issue(const CertificateRequest& request) const;
  // A server certificate that signs itself (chains to nothing a client trusts).
  static KeyPair selfSigned(const CertificateRequest& request);

 private:
  KeyPair _authority;
};

}  // namespace korvel::testing::backend
