#pragma once

// AccountDeletionSession: the identity one deletion attempt is bound to: the account revision
// when it was captured and the "client_id" and "sid" claims of the access token then held.
// Every step of a deletion compares the session it captured with the current one, so a
// result meant for another session (after a sign-out, a sign-in, a switch) is refused; a token
// refresh that keeps the client id and the sid keeps the session the same.
//
//   const AccountDeletionSession session = accountDeletionSession();   // account_deletion/
//   ...  co_await ...;
//   if (!session.sameAs(accountDeletionSession())) { /* the account moved on */ }

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct AccountDeletionSession {
  int revision = 0;
  std::string clientId;
  std::string sid;

  // From an access token's claims: "client_id" and "sid" where they are texts, empty
  // otherwise (also when the claims are not an object).
  static AccountDeletionSession of(int revision, const json::Json& claims);

  bool sameAs(const AccountDeletionSession& other) const {
    return revision == other.revision && clientId == other.clientId && sid == other.sid;
  }
};

}  // namespace korvel::app
