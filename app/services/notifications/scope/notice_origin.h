#pragma once

// NoticeOrigin: what was current when a notice was raised — the account revision, the
// owner claim of the access token, the account request scope and whether the user was
// signed out — so that a notice of one account is never shown or reported for another.
//
//   NoticeOrigin origin = NoticeOrigin::capture();
//   ... later ...
//   if (origin.isCurrent()) report(notice);
//
// isCurrent holds while the account revision and the owner are unchanged and, for an origin
// captured while signed in, its request scope is still current; for one captured while
// signed out, while the user is still signed out.

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"

namespace korvel::app {

struct NoticeOrigin {
  int accountRevision = 0;
  std::string accountOwner;
  // The request scope captured while signed in; none while signed out.
  std::optional<AccountRequestScope> scope;
  bool signedOut = true;

  // The API client's state now.
  static NoticeOrigin capture();
  bool isCurrent() const;
};

}  // namespace korvel::app
