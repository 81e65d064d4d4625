#pragma once

// AccountRevision: an observable integer that says "the signed-in account or its session
// changed". It starts at 0 and only grows, by one per change (sign-in, adoption of new
// tokens, a cancelled sign-in, another account, account deletion, sign-out, session expiry,
// session restore). Scopes, caches and small stores remember the value they started with and
// compare it later; listeners hear of every raise.

#include "app/utils/revision_counter.h"

namespace korvel::app {

class AccountRevision : public RevisionCounter {};

// AuthenticationGeneration: raised when an authentication attempt begins and by sign-out.
// It tells apart two sessions of the same account that share one account revision.
class AuthenticationGeneration {
 public:
  int value() const { return _value; }
  void raise() { ++_value; }

 private:
  int _value = 0;
};

}  // namespace korvel::app
