/*
 * Builds the device's signer from a seed and guards its use with a reader-writer lock. Creation
 * derives the public key, stores seed and public key together, and gives the SSH library a
 * separate copy of the seed. Signing holds the lock shared for the whole call; close holds it
 * exclusively while it wipes both copies, so no signature ever runs on a half-wiped key.
 */
#include "native/draxo/pools/tunnel_signer.h"

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/secure_memory.h"

#include <algorithm>
#include <mutex>

namespace korvel::core::pools {

const runtime::Error& ErrLocalKeyUnavailable() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::other, "DRAXO local key unavailable");
  return err;
}

const runtime::Error& ErrSignerClosed() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::closed, "DRAXO signer closed");
  return err;
}

tunnelSigner::tunnelSigner(crypto::SecretBytes key, std::shared_ptr<ssh::KeySigner> signer)
    : _key(std::move(key)), _signer(std::move(signer)) {}

// Harmless after an explicit close, which leaves nothing more to wipe.
tunnelSigner::~tunnelSigner() { close(); }

runtime::Result<crypto::Bytes> tunnelSigner::sign(crypto::ByteView data) {
  std::shared_lock lock(_mu);
  // Checked under the lock, so a close cannot slip in between this test and the signature.
  if (!_open) return ErrSignerClosed();
  return _signer->sign(data);
}

runtime::Result<crypto::Bytes> tunnelSigner::signWith(std::string_view algorithm, crypto::ByteView data) {
  std::shared_lock lock(_mu);
  if (!_open) return ErrSignerClosed();
  return _signer->signWith(algorithm, data);
}

void tunnelSigner::close() {
  std::unique_lock lock(_mu);
  if (!_open) return;
  _open = false;
  crypto::secureZero(_key.mutableView());
  _signer->wipe();
}

bool tunnelSigner::closed() const {
  std::shared_lock lock(_mu);
  return !_open;
}

runtime::Result<std::shared_ptr<tunnelSigner>> newTunnelSigner(crypto::ByteView seed) {
  if (seed.size() != kDeviceSeedBytes) return ErrLocalKeyUnavailable();

  // The RFC 8032 private key: the seed followed by the public key it derives.
  crypto::SecretBytes key(kDeviceKeyBytes);
  std::copy(seed.begin(), seed.end(), key.data());
  runtime::Result<std::shared_ptr<ssh::KeySigner>> signer;
  try {
    const crypto::Ed25519PublicKey pub = crypto::ed25519PublicKeyFromSeed(seed);
    // The seed fills bytes 0 to 31 and the public key bytes 32 to 63.
    std::copy(pub.begin(), pub.end(), key.data() + kDeviceSeedBytes);
    // The SSH library takes its own copy of the seed and wipes the one handed to it.
    signer = ssh::makeEd25519UserSigner(crypto::SecretBytes(key.view().first(kDeviceSeedBytes)));
  } catch (const crypto::CryptoError& e) {
    // A crypto exception becomes an ordinary error, so both kinds of failure leave through the
    // check below.
    signer = runtime::Error::make(runtime::ErrorKind::other, std::string("DRAXO device key: ") + e.what());
  }
  if (!signer) {
    key.wipe();
    return signer.error();
  }
  // From here the signer owns the key, and its close does the wiping.
  return std::make_shared<tunnelSigner>(std::move(key), std::move(*signer));
}

}  // namespace korvel::core::pools
