#pragma once

// SpeedRecoveryOwner: who a speed-test lease belongs to. The binding is what the recovery
// record and the known grant are tied to; the guard says whether the asking work is still
// wanted. A change of account (sign-in, sign-out, switch), the caller giving up or its
// cancellation makes the guard fail, and the lease operation then stops with
// "account_changed".
//
//   SpeedRecoveryOwner owner = speedRecoveryOwner(scope, [token] { return !token.isCancelled(); });
//   owner.requireCurrent();   // throws SpeedRecoveryFailure("account_changed")
//
// The binding is the SHA-256 (64 lower-case hexadecimal digits) of "account:" and the
// scope's owner, else of "opaque:" and its access token, else of "anonymous" (signed out).

#include <string>

#include "app/services/call_results/account_request_scope.h"

namespace korvel::app {

struct SpeedRecoveryOwner {
  std::string ownerBinding;
  // Empty: always current.
  CurrencyTest guard;

  bool isCurrent() const { return !guard || guard(); }
  void requireCurrent() const;
};

// The owner of a scope: current while the scope is current as a native session and `extra`
// (when given) answers true.
SpeedRecoveryOwner speedRecoveryOwner(const AccountRequestScope& scope, CurrencyTest extra = {});

// The binding alone, for an owner claim and an access token as a scope holds them.
std::string speedOwnerBinding(const std::string& owner, const std::optional<std::string>& token);

}  // namespace korvel::app
