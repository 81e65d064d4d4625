#pragma once

// DraxoIdentityStore: the device's Draxo keys in secure storage, one per account and one per
// account and company scope. Each entry is a JSON object text {"key_id": 32 lower-case hex
// digits, "seed": base64 of the 32-byte Ed25519 seed}; names come from
// draxoIdentityKeyName. Every operation runs after the one before it has ended.
//
//   DraxoIdentityStore::configure({.storage = secureStorage});
//   DraxoIdentity id = co_await DraxoIdentityStore::load(owner, {.isCurrent = stillMine});
//   id.wipeSeed();                                           // the caller owns the seed
//   co_await DraxoIdentityStore::rotate(owner, refusedKeyId); // the backend refused the key
//   co_await DraxoIdentityStore::forget(owner);               // sign-out of that account
//
// load creates and stores a fresh key when the name holds none; for an account's own key
// (no company scope) it first takes over the device's legacy key, if one is stored, and
// removes the legacy entry. rotate deletes the entry unless it already holds a key other
// than the refused one. forget deletes the account's own entry; company entries and the
// legacy entry stay.
//
// Failures: DraxoIdentityOwnershipChanged when isCurrent answers false at any check (a seed
// already decoded is wiped first); DraxoIdentityFormatException for a stored entry that does
// not decode ("DRAXO invalid local key"), an invalid company scope or a blank owner; the
// storage's SecureStorageException when a call fails twice, 150 ms apart.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/draxo/identity/draxo_identity.h"
#include "app/services/draxo/identity/draxo_identity_key_names.h"
#include "lib/crypto/random_source.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr const char* kDraxoIdentityOwnershipChangedMessage = "DRAXO identity ownership changed";

class DraxoIdentityOwnershipChanged : public toolkit::async::StateError {
 public:
  DraxoIdentityOwnershipChanged() : StateError(kDraxoIdentityOwnershipChangedMessage) {}
};

struct DraxoIdentityLoadOptions {
  // Take over the device's legacy key when the account has none of its own.
  bool adoptLegacy = true;
  // The company scope of a company service's key; none: the account's own.
  std::optional<std::string> corporateScope;
  // Whether the caller still owns the work; unset: always.
  std::function<bool()> isCurrent;
};

struct DraxoIdentityRotateOptions {
  std::optional<std::string> corporateScope;
  std::function<bool()> isCurrent;
};

class DraxoIdentityStore {
 public:
  struct Config {
    std::shared_ptr<plugins::SecureStorage> storage;
    // Where fresh key ids and seeds come from; null: the OS source.
    crypto::RandomSource* random = nullptr;
  };
  static void configure(Config config);
  static const Config& config();

  static toolkit::async::Future<DraxoIdentity> load(std::string owner, DraxoIdentityLoadOptions options = {});
  static toolkit::async::Future<void> rotate(std::string owner, std::optional<std::string> refusedKeyId,
                                             DraxoIdentityRotateOptions options = {});
  static toolkit::async::Future<void> forget(std::string owner);

  static std::string nameFor(const std::string& owner, const std::optional<std::string>& corporateScope = std::nullopt) {
    return draxoIdentityKeyName(owner, corporateScope);
  }
};

}  // namespace korvel::app
