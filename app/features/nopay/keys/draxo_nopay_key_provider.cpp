#include "app/features/nopay/keys/draxo_nopay_key_provider.h"

#include <optional>

#include "app/services/draxo/identity/draxo_identity_store.h"

namespace korvel::app {

namespace {

DraxoIdentityLoadOptions ownKeyOnly() {
  DraxoIdentityLoadOptions options;
  options.adoptLegacy = false;
  return options;
}

}  // namespace

toolkit::async::Future<NopayTestKey> DraxoNopayKeyProvider::current() { return currentTask(); }

toolkit::async::Future<NopayTestKey> DraxoNopayKeyProvider::rotate() { return rotateTask(); }

toolkit::async::Task<NopayTestKey> DraxoNopayKeyProvider::currentTask() {
  DraxoIdentityLoadOptions options = ownKeyOnly();
  DraxoIdentity identity = co_await DraxoIdentityStore::load(kOwner, options);
  identity.wipeSeed();
  co_return NopayTestKey{identity.keyId, identity.publicKey};
}

toolkit::async::Task<NopayTestKey> DraxoNopayKeyProvider::rotateTask() {
  // The store replaces only the key it is told was refused, so the current one is named.
  DraxoIdentityLoadOptions options = ownKeyOnly();
  DraxoIdentity old = co_await DraxoIdentityStore::load(kOwner, options);
  old.wipeSeed();
  std::optional<std::string> refused = old.keyId;
  co_await DraxoIdentityStore::rotate(kOwner, refused);
  DraxoIdentity fresh = co_await DraxoIdentityStore::load(kOwner, options);
  fresh.wipeSeed();
  co_return NopayTestKey{fresh.keyId, fresh.publicKey};
}

}  // namespace korvel::app
