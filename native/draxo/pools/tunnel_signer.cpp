#include "native/draxo/pools/tunnel_signer.h"

#include "lib/crypto/secret_bytes.h"

namespace korvel::core::pools {

const runtime::Error& ErrLocalKeyUnavailable() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::other, "DRAXO local key unavailable");
  return err;
}

const runtime::Error& ErrSignerClosed() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::closed, "DRAXO signer closed");
  return err;
}

runtime::Result<crypto::Bytes> tunnelSigner::sign(crypto::ByteView data) {
  if (_closed.load()) return ErrSignerClosed();
  auto signature = _key->sign(data);
  if (!signature && _closed.load()) return ErrSignerClosed();
  return signature;
}

runtime::Result<crypto::Bytes> tunnelSigner::signWith(std::string_view algorithm, crypto::ByteView data) {
  if (_closed.load()) return ErrSignerClosed();
  auto signature = _key->signWith(algorithm, data);
  if (!signature && _closed.load()) return ErrSignerClosed();
  return signature;
}

void tunnelSigner::close() {
  if (_closed.exchange(true)) return;
  _key->wipe();
}

runtime::Result<std::shared_ptr<tunnelSigner>> newTunnelSigner(crypto::ByteView seed) {
  if (seed.size() != 32) return ErrLocalKeyUnavailable();
  auto key = ssh::makeEd25519UserSigner(crypto::SecretBytes(seed));
  if (!key) return key.error();
  return std::make_shared<tunnelSigner>(std::move(*key));
}

}  // namespace korvel::core::pools
