#pragma once

// DraxoIdentityStore: the Draxo device identity of each account owner, an Ed25519 key kept in
// secure storage (item "draxo_identity_v1." followed by the owner: {"key_id", "seed": base64
// of the 32 seed bytes}). A load creates and stores a fresh identity when the owner has
// none. Operations run one after another.
//
//   DraxoIdentityStore::configure({.storage = secureStorage});
//   DraxoIdentity id = co_await DraxoIdentityStore::load(owner, {.isCurrent = stillMine});
//   send(id.keyId, id.publicKey);
//   id.wipeSeed();                          // the caller owns the seed and wipes it
//
// keyId: "dk-" and the first 16 hex digits of the SHA-256 of the public key; publicKey:
// "ssh-ed25519 " and base64 of the SSH form of the public key. A load fails with
// DraxoIdentityException for an empty owner or an unreadable stored item, with the storage's
// error when it cannot read or write, and with AccountRequestSuperseded when isCurrent turns
// false during the load (the seed is wiped first).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/crypto/bytes.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoIdentityException : public toolkit::async::AppException {
 public:
  explicit DraxoIdentityException(std::string message) : AppException("DraxoIdentityException", std::move(message)) {}
};

// The seed is shared by every copy of an identity (a future hands out copies), so wiping it
// through one copy wipes the bytes for all.
struct DraxoIdentity {
  std::string keyId;
  std::string publicKey;
  std::shared_ptr<crypto::Bytes> seed;

  // Overwrites the seed bytes with zeros.
  void wipeSeed() const;
};

struct DraxoIdentityLoadOptions {
  // Take over an identity stored under an older item name; there is none on this platform.
  bool adoptLegacy = false;
  // The company scope of a company service's identity; none: the account's own.
  std::optional<std::string> corporateScope;
  std::function<bool()> isCurrent;
};

class DraxoIdentityStore {
 public:
  static constexpr const char* kItemPrefix = "draxo_identity_v1.";

  struct Config {
    std::shared_ptr<plugins::SecureStorage> storage;
  };
  static void configure(Config config);
  static const Config& config();

  static toolkit::async::Future<DraxoIdentity> load(std::string owner, DraxoIdentityLoadOptions options = {});

  // The item an owner's identity (of a company scope, when given) is stored under.
  static std::string itemFor(const std::string& owner, const std::optional<std::string>& corporateScope);
  // The identity of a seed: its key id and public key text, and a copy of the seed.
  static DraxoIdentity identityOf(crypto::ByteView seed);
};

}  // namespace korvel::app
