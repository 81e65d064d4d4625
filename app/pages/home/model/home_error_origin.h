#pragma once

// HomeErrorOrigin: where a home error notice was raised, so that a notice of one account or
// session never stays on screen for another.
//
//   HomeErrorOrigin origin = HomeErrorOrigin::capture({.silent = userAsked == false});
//   ... co_await something ...
//   if (origin.isCurrent()) setHomeError("connect_no_internet", origin);

#include <optional>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/notifications/scope/notice_origin.h"

namespace korvel::app {

struct HomeErrorOriginOptions {
  // The operation that raises it shows no errors.
  bool silent = false;
};

struct HomeErrorOrigin {
  NoticeOrigin notice;
  AccountRequestScope scope;
  // An access token was present at capture.
  bool signedIn = false;
  bool silent = false;

  static HomeErrorOrigin capture(HomeErrorOriginOptions options = {});
  // The notice origin is current and, captured signed in, the scope still is; captured signed
  // out, while there is still no access token.
  bool isCurrent() const;
};

// The named arguments of setting the home error: where it was raised (required with a text)
// and whether it is a refused VPN permission.
struct HomeErrorOptions {
  std::optional<HomeErrorOrigin> origin;
  bool vpnPermissionDenied = false;
};

}  // namespace korvel::app
