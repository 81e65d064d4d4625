#pragma once

// BlockedOsOwner: the custody of one blocked-site notice start — the account it was started
// for, its random epoch and command nonce, the digest of the profile payload and the service.
// Notices of a start are shown and their taps honoured only while its owner is current.
//
//   auto owner = std::make_shared<BlockedOsOwner>(BlockedOsOwner::create(scope, digest, "1001", isCurrent));
//   if (owner->valid() && owner->isCurrent()) ...
//   owner->retire();

#include <functional>
#include <memory>
#include <string>

#include "app/services/notifications/scope/reminder_account.h"

namespace korvel::app {

class BlockedOsOwner {
 public:
  BlockedOsOwner(ReminderAccountScope accountScope, std::string ownerEpoch, std::string commandNonce,
                 std::string payloadSha256, std::string serviceId, std::function<bool()> isStillCurrent);

  // A fresh owner: a random 32-byte epoch and 16-byte nonce in lower-case hex.
  static BlockedOsOwner create(ReminderAccountScope accountScope, std::string payloadSha256, std::string serviceId,
                               std::function<bool()> isStillCurrent);

  const ReminderAccountScope& accountScope() const { return _accountScope; }
  const std::string& ownerEpoch() const { return _ownerEpoch; }
  const std::string& commandNonce() const { return _commandNonce; }
  const std::string& payloadSha256() const { return _payloadSha256; }
  const std::string& serviceId() const { return _serviceId; }
  bool retired() const { return _retired; }

  // Epoch, nonce and digest in their hex forms; the service a decimal id of 1 to 19 digits
  // within the signed 64-bit range.
  bool valid() const;
  // Not retired, the account scope may still store and the starter still holds it.
  bool isCurrent() const;
  void retire() { _retired = true; }

 private:
  ReminderAccountScope _accountScope;
  std::string _ownerEpoch;
  std::string _commandNonce;
  std::string _payloadSha256;
  std::string _serviceId;
  std::function<bool()> _isStillCurrent;
  bool _retired = false;
};
using BlockedOsOwnerPtr = std::shared_ptr<BlockedOsOwner>;

}  // namespace korvel::app
