#pragma once

#include "lib/crypto/bytes.h"
#include "lib/runtime/result.h"

#include <string>
#include <string_view>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

// Key type names as they appear in key blobs and authorized_keys lines.
inline constexpr std::string_view kKeyTypeEd25519 = "ssh-ed25519";
inline constexpr std::string_view kKeyTypeRsa = "ssh-rsa";
inline constexpr std::string_view kKeyTypeEcdsaP256 = "ecdsa-sha2-nistp256";

// An SSH public key of one of the supported types (ssh-ed25519, ssh-rsa,
// ecdsa-sha2-nistp256), held as its wire encoding (the key blob, RFC 4253 section 6.6).
// Two keys are the same key exactly when their blobs are equal. Parsing checks the blob
// completely: the type's fields, nothing left over, an Ed25519 key of 32 bytes, an RSA
// modulus of at least 2048 bits and an odd exponent, a P-256 point on the curve.
class PublicKey {
 public:
  PublicKey() = default;

  // Errors: SSH badKey for a malformed blob or an unsupported type.
  static runtime::Result<PublicKey> parse(ByteView blob);
  static PublicKey ed25519(ByteView rawKey32);

  bool empty() const { return _blob.empty(); }
  // "ssh-ed25519", "ssh-rsa" or "ecdsa-sha2-nistp256".
  const std::string& type() const { return _type; }
  const Bytes& blob() const { return _blob; }

  // True only for a valid signature by this key over `data`, where `signatureBlob` is the
  // SSH signature encoding (string algorithm, string signature) and its algorithm is
  // `algorithm`, one that this key type signs with (ssh-ed25519; rsa-sha2-256 or
  // rsa-sha2-512 for RSA, never SHA-1 "ssh-rsa"; ecdsa-sha2-nistp256). Never throws.
  bool verify(std::string_view algorithm, ByteView data, ByteView signatureBlob) const;

  // "SHA256:" and the unpadded base64 of the blob's SHA-256, as ssh-keygen prints it.
  std::string fingerprint() const;
  // The one-line public key text: type, a space, the base64 blob (and " comment").
  std::string authorizedKeyText(std::string_view comment = {}) const;

  friend bool operator==(const PublicKey& a, const PublicKey& b) { return a._blob == b._blob; }

 private:
  PublicKey(std::string type, Bytes blob) : _type(std::move(type)), _blob(std::move(blob)) {}
  std::string _type;
  Bytes _blob;
};

// The signature algorithms a key type signs with, strongest first: {"ssh-ed25519"},
// {"rsa-sha2-512", "rsa-sha2-256"}, {"ecdsa-sha2-nistp256"}; empty for other types.
std::vector<std::string> signatureAlgorithmsFor(std::string_view keyType);
// The key type a signature or host key algorithm belongs to ("rsa-sha2-256" -> "ssh-rsa"),
// or empty when unknown.
std::string keyTypeForAlgorithm(std::string_view algorithm);

}  // namespace korvel::ssh
