#pragma once

// The device's SSH key while a tunnel runs: an Ed25519 signer made from the 32-byte device
// seed, which its owner closes when the tunnel ends; closing wipes the key.

#include "lib/crypto/bytes.h"
#include "lib/runtime/result.h"
#include "lib/ssh/signer.h"

#include <atomic>
#include <memory>
#include <string>

namespace korvel::core::pools {

class tunnelSigner final : public ssh::Signer {
 public:
  explicit tunnelSigner(std::shared_ptr<ssh::KeySigner> key) : _key(std::move(key)) {}

  const ssh::PublicKey& publicKey() const override { return _key->publicKey(); }
  const std::string& algorithm() const override { return _key->algorithm(); }
  std::vector<std::string> algorithms() const override { return _key->algorithms(); }
  // "DRAXO signer closed" once closed.
  runtime::Result<crypto::Bytes> sign(crypto::ByteView data) override;
  runtime::Result<crypto::Bytes> signWith(std::string_view algorithm, crypto::ByteView data) override;

  // Overwrites the key; signatures in progress finish first. Idempotent.
  void close();
  bool closed() const { return _closed.load(); }

 private:
  std::shared_ptr<ssh::KeySigner> _key;
  std::atomic<bool> _closed{false};
};

// "DRAXO local key unavailable": the seed does not have 32 bytes.
const runtime::Error& ErrLocalKeyUnavailable();
// "DRAXO signer closed".
const runtime::Error& ErrSignerClosed();

// The signer of the seed; the caller still wipes its own copy of the seed.
runtime::Result<std::shared_ptr<tunnelSigner>> newTunnelSigner(crypto::ByteView seed);

}  // namespace korvel::core::pools
