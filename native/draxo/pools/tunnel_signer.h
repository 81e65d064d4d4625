#pragma once

// The device's SSH key while a tunnel runs: an Ed25519 signer made from the 32-byte device
// seed, which its owner closes when the tunnel ends. Signatures run side by side under a
// shared lock; closing takes the lock exclusively, so it waits for signatures in progress
// and then zeroes every copy of the private key. A closed signer refuses to sign.

#include "lib/crypto/bytes.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/runtime/result.h"
#include "lib/ssh/signer.h"

#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::pools {

// Bytes of the device seed and of the private key derived from it (the seed, then the
// 32-byte public key).
inline constexpr std::size_t kDeviceSeedBytes = 32;
inline constexpr std::size_t kDeviceKeyBytes = 64;

class tunnelSigner final : public ssh::Signer {
 public:
  // Takes over `key` (the 64-byte private key) and `signer`, the SSH signer made from it.
  // Built by newTunnelSigner.
  tunnelSigner(crypto::SecretBytes key, std::shared_ptr<ssh::KeySigner> signer);
  // Closes: no key outlives its signer.
  ~tunnelSigner() override;

  tunnelSigner(const tunnelSigner&) = delete;
  tunnelSigner& operator=(const tunnelSigner&) = delete;

  // The device's "ssh-ed25519" public key; still answered once closed.
  const ssh::PublicKey& publicKey() const override { return _signer->publicKey(); }
  const std::string& algorithm() const override { return _signer->algorithm(); }
  std::vector<std::string> algorithms() const override { return _signer->algorithms(); }
  // The SSH signature of `data` (Ed25519 needs no random source). "DRAXO signer closed"
  // once closed.
  runtime::Result<crypto::Bytes> sign(crypto::ByteView data) override;
  runtime::Result<crypto::Bytes> signWith(std::string_view algorithm, crypto::ByteView data) override;

  // Waits for signatures in progress, then zeroes the key and the SSH signer's copy of it.
  // A second close finds nothing to wipe.
  void close();
  bool closed() const;

 private:
  friend struct tunnelSignerInspector;  // tests read the key's bytes after close

  mutable std::shared_mutex _mu;
  // The private key; all zeros and no longer used once closed.
  crypto::SecretBytes _key;
  bool _open = true;
  std::shared_ptr<ssh::KeySigner> _signer;
};

// "DRAXO local key unavailable": the seed does not have 32 bytes.
const runtime::Error& ErrLocalKeyUnavailable();
// "DRAXO signer closed".
const runtime::Error& ErrSignerClosed();

// The signer of the seed. Errors: ErrLocalKeyUnavailable unless the seed has 32 bytes; the
// SSH library's error when it refuses the key (the derived key is wiped first). The caller
// still wipes its own copy of the seed.
runtime::Result<std::shared_ptr<tunnelSigner>> newTunnelSigner(crypto::ByteView seed);

}  // namespace korvel::core::pools
