#pragma once

#include "lib/crypto/bytes.h"

#include <memory>
#include <optional>

// OpenSSL pieces shared by key verification and the RSA and ECDSA signers.
// Internal to lib/ssh.

struct evp_pkey_st;
struct evp_md_st;

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

struct FreeEvpPkey {
  void operator()(evp_pkey_st* key) const;
};
using EvpPkeyPtr = std::unique_ptr<evp_pkey_st, FreeEvpPkey>;

// An RSA public key's numbers as unsigned big-endian magnitudes.
struct RsaPublicNumbers {
  Bytes e;
  Bytes n;
};

// nullptr when OpenSSL refuses the numbers or the point (one not on the curve).
EvpPkeyPtr rsaPublicKey(const RsaPublicNumbers& numbers);
EvpPkeyPtr ecdsaP256PublicKey(ByteView uncompressedPoint);

bool verifyDigestSignature(evp_pkey_st* key, const evp_md_st* md, ByteView data, ByteView signature);
std::optional<Bytes> signDigest(evp_pkey_st* key, const evp_md_st* md, ByteView data);

// ECDSA (r, s) as magnitudes <-> the DER form OpenSSL signs and verifies.
Bytes ecdsaSignatureToDer(ByteView r, ByteView s);
bool ecdsaSignatureFromDer(ByteView der, Bytes& r, Bytes& s);

// Public parts of generated keys.
std::optional<RsaPublicNumbers> rsaPublicNumbers(evp_pkey_st* key);
std::optional<Bytes> ecdsaP256PublicPoint(evp_pkey_st* key);

}  // namespace korvel::ssh
