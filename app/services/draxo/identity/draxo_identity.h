#pragma once

// DraxoIdentity: the device's Draxo key as the enrollment hands it on: the stored key id,
// the public key in OpenSSH form and the 32-byte Ed25519 seed.
//
//   DraxoIdentity id = DraxoIdentity::fromSeed(keyId, seed);
//   send(id.keyId, id.publicKey);
//   id.wipeSeed();                          // whoever holds the seed wipes it when done
//
// publicKey: "ssh-ed25519 " and the standard base64 of the 51-byte key blob (length 11,
// "ssh-ed25519", length 32, the public key; lengths 4-byte big-endian).

#include <memory>
#include <string>

#include "lib/crypto/bytes.h"

namespace korvel::app {

// The seed is shared by every copy of an identity (a future hands out copies), so wiping it
// through one copy wipes the bytes for all.
struct DraxoIdentity {
  std::string keyId;
  std::string publicKey;
  std::shared_ptr<crypto::Bytes> seed;

  // The identity of a seed under a key id; the seed is copied.
  static DraxoIdentity fromSeed(std::string keyId, crypto::ByteView seed);

  // Overwrites the seed bytes with zeros.
  void wipeSeed() const;
};

// The OpenSSH public key text of an Ed25519 seed.
std::string draxoPublicKeyText(crypto::ByteView seed);

}  // namespace korvel::app
