#include "lib/ssh/curve25519.h"

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/secure_memory.h"
#include "lib/crypto/sha256.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

namespace korvel::ssh {

Curve25519Exchange::Curve25519Exchange(crypto::RandomSource& random)
    : _pair(crypto::X25519KeyPair::generate(random)) {}

runtime::Result<crypto::SecretBytes> Curve25519Exchange::sharedSecret(ByteView peerPublic) const {
  if (peerPublic.size() != crypto::kX25519KeySize) {
    return sshError(SshErrorKind::kexFailed, "ssh: curve25519 public value of " + std::to_string(peerPublic.size()) +
                                                 " bytes");
  }
  try {
    const crypto::SecretBytes raw = _pair.sharedSecret(peerPublic);
    // The 32 bytes read as an unsigned big-endian number, encoded as an mpint.
    WireWriter w(crypto::kX25519KeySize + 5);
    w.mpint(raw.view());
    Bytes encoded = w.take();
    crypto::SecretBytes out(encoded);
    crypto::secureZero(encoded);
    return out;
  } catch (const crypto::CryptoError& e) {
    return sshError(SshErrorKind::kexFailed, std::string("ssh: curve25519: ") + e.what());
  }
}

Bytes curve25519ExchangeHash(const ExchangeHashInputs& inputs, ByteView encodedSecret) {
  WireWriter w(1024);
  w.string(inputs.clientVersion)
      .string(inputs.serverVersion)
      .string(inputs.clientKexInit)
      .string(inputs.serverKexInit)
      .string(inputs.hostKey)
      .string(inputs.clientPublic)
      .string(inputs.serverPublic);
  crypto::Sha256 hasher;
  hasher.update(w.bytes()).update(encodedSecret);
  const auto digest = hasher.finish();
  return Bytes(digest.begin(), digest.end());
}

}  // namespace korvel::ssh
