#pragma once

#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/crypto/x25519.h"
#include "lib/runtime/result.h"

#include <optional>
#include <string_view>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

// What the exchange hash of curve25519-sha256 covers (RFC 8731 section 3.1), apart from
// the shared secret.
struct ExchangeHashInputs {
  std::string_view clientVersion;  // V_C, without CR LF
  std::string_view serverVersion;  // V_S
  ByteView clientKexInit;          // I_C, the whole KEXINIT payload
  ByteView serverKexInit;          // I_S
  ByteView hostKey;                // K_S, the host key blob
  ByteView clientPublic;           // Q_C
  ByteView serverPublic;           // Q_S
};

// One side of a curve25519-sha256 exchange: an ephemeral X25519 key pair, wiped with the
// object.
class Curve25519Exchange {
 public:
  explicit Curve25519Exchange(crypto::RandomSource& random);

  ByteView publicKey() const { return _pair.publicKey(); }

  // The shared secret with the peer's 32-byte public value, in its mpint wire form (as the
  // hash and the key derivation take it). Error: SSH kexFailed for a value of the wrong
  // size or of low order (an all-zero secret).
  runtime::Result<crypto::SecretBytes> sharedSecret(ByteView peerPublic) const;

 private:
  crypto::X25519KeyPair _pair;
};

// H = SHA-256 over the inputs as SSH strings and the encoded secret.
Bytes curve25519ExchangeHash(const ExchangeHashInputs& inputs, ByteView encodedSecret);

}  // namespace korvel::ssh
