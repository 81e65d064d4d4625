#pragma once

#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "lib/runtime/result.h"
#include "lib/ssh/public_key.h"

#include <memory>
#include <string_view>

namespace korvel::ssh {

// A private key that signs SSH data: a server's host key, and the shape a user key signer
// can share. sign() answers the SSH signature encoding (string algorithm, string
// signature) of `data` with `algorithm`, one of signatureAlgorithmsFor(publicKey().type()).
// Implementations are safe to call from several tasks at once. Errors: SSH keyWiped
// after wipe(), SSH unsupportedAlgorithm for an algorithm the key does not sign with,
// SSH signerFailed when the crypto library fails.
class HostKeySigner {
 public:
  virtual ~HostKeySigner() = default;
  virtual const PublicKey& publicKey() const = 0;
  virtual runtime::Result<Bytes> sign(std::string_view algorithm, ByteView data) = 0;
  // Overwrites the private key; later signatures fail with keyWiped.
  virtual void wipe() = 0;
};

// An Ed25519 signer whose 32-byte seed is copied into wipeable memory.
std::shared_ptr<HostKeySigner> makeEd25519Signer(ByteView seed);
// Fresh keys for servers and tests. RSA bits at least 2048.
std::shared_ptr<HostKeySigner> generateEd25519Signer(crypto::RandomSource& random = crypto::defaultRandomSource());
std::shared_ptr<HostKeySigner> generateEcdsaP256Signer();
std::shared_ptr<HostKeySigner> generateRsaSigner(int bits = 2048);

}  // namespace korvel::ssh
