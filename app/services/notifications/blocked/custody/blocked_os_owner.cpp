/*
 * Creates and checks the custody of one notice start. Creation draws a new epoch and nonce from
 * the random source; valid() looks only at the form of the texts, while isCurrent() asks whether
 * the owner may still act. Neither implies the other, so a show has to pass both.
 */
#include "app/services/notifications/blocked/custody/blocked_os_owner.h"

#include <utility>

#include "app/services/draxo/endpoints/draxo_ids.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/random_source.h"

namespace korvel::app {

namespace {

// Hex doubles the length: 32 bytes give the 64 digits and 16 bytes the 32 digits that valid()
// expects.
constexpr std::size_t kEpochBytes = 32;
constexpr std::size_t kNonceBytes = 16;

std::string randomHex(std::size_t count) { return crypto::hexEncode(crypto::defaultRandomSource().bytes(count)); }

}  // namespace

// Takes the texts as given, without checking them; a malformed one shows up only in valid().
BlockedOsOwner::BlockedOsOwner(ReminderAccountScope accountScope, std::string ownerEpoch, std::string commandNonce,
                               std::string payloadSha256, std::string serviceId, std::function<bool()> isStillCurrent)
    : _accountScope(std::move(accountScope)),
      _ownerEpoch(std::move(ownerEpoch)),
      _commandNonce(std::move(commandNonce)),
      _payloadSha256(std::move(payloadSha256)),
      _serviceId(std::move(serviceId)),
      _isStillCurrent(std::move(isStillCurrent)) {}

BlockedOsOwner BlockedOsOwner::create(ReminderAccountScope accountScope, std::string payloadSha256,
                                      std::string serviceId, std::function<bool()> isStillCurrent) {
  return BlockedOsOwner(std::move(accountScope), randomHex(kEpochBytes), randomHex(kNonceBytes),
                        std::move(payloadSha256), std::move(serviceId), std::move(isStillCurrent));
}

bool BlockedOsOwner::valid() const {
  // isCanonicalPositive64 compares the digits against the signed 64-bit maximum as text, so
  // a 19-digit id above it fails without overflowing.
  return crypto::isLowerHex(_ownerEpoch, 2 * kEpochBytes) && crypto::isLowerHex(_commandNonce, 2 * kNonceBytes) &&
         crypto::isLowerHex(_payloadSha256, 64) && isCanonicalPositive64(_serviceId);
}

bool BlockedOsOwner::isCurrent() const {
  // Evaluated anew on each call, since the answer can change across a wait. Retirement is final,
  // as nothing resets the flag. An empty callback counts as not current, and testing it first
  // avoids std::bad_function_call.
  return !_retired && _accountScope.mayStore() && _isStillCurrent && _isStillCurrent();
}

}  // namespace korvel::app
