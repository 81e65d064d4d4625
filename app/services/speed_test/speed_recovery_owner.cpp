/*
 * Computes the hash that ties a lease to an account, once when the owner is made, and pairs it
 * with a guard that is asked again at each check.
 */
#include "app/services/speed_test/speed_recovery_owner.h"

#include "app/services/api/speed_recovery_failure.h"
#include "lib/crypto/sha256.h"

namespace korvel::app {

void SpeedRecoveryOwner::requireCurrent() const {
  if (!isCurrent()) throw SpeedRecoveryFailure("account_changed");
}

std::string speedOwnerBinding(const std::string& owner, const std::optional<std::string>& token) {
  std::string subject = "anonymous";
  // The prefixes keep the kinds apart: owner "x" hashes "account:x" and token "x" hashes
  // "opaque:x".
  if (!owner.empty()) {
    subject = "account:" + owner;
  } else if (token) {
    subject = "opaque:" + *token;
  }
  return crypto::sha256Hex(crypto::asBytes(subject));
}

SpeedRecoveryOwner speedRecoveryOwner(const AccountRequestScope& scope, CurrencyTest extra) {
  SpeedRecoveryOwner owner;
  owner.ownerBinding = speedOwnerBinding(scope.owner(), scope.token());
  // The scope is copied into the guard, so the guard may outlive the caller's reference. extra is
  // asked only while the scope is current.
  owner.guard = [scope, extra = std::move(extra)] { return scope.isCurrentNativeSession() && (!extra || extra()); };
  return owner;
}

}  // namespace korvel::app
