#pragma once

// NopayHomeCallbacks and NopayHomeFlow: what the home page lends the test drive (its sign-in,
// order list, service reload and own connect) and the taps the hooks hand on, apart from the
// hooks themselves so that the flow controllers the hooks hold can name them.

#include <functional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

// What the home page lends the test drive. An empty entry does nothing (answers 0/false).
struct NopayHomeCallbacks {
  // Opens the page's sign-in page; on the sign-up side when the argument is true.
  std::function<void(bool signUp)> openSignIn;
  // The page's add-a-service purchase entry (the ordinary order list).
  std::function<toolkit::async::Future<void>()> openOrderList;
  // Resets the page's runtime services and reloads the account's services.
  std::function<toolkit::async::Future<void>()> reloadServices;
  // The account's active services that are not free-tier ones.
  std::function<int()> ownServiceCount;
  // Connects the account's own service; true when the page ends up connected.
  std::function<toolkit::async::Future<bool>()> connectOwn;
  // The page's list holds a saved free-tier service.
  std::function<bool()> hasFreeService;
};


// The test drive's screens as the hooks hand taps to them. An entry the page leaves empty
// goes to the hooks' flow controller (NopayFlowA, made by nopayFlowFor).
struct NopayHomeFlow {
  std::function<void()> ringTapped;
  // target: where the start was tapped ("ring", "card", "banner", "row").
  std::function<toolkit::async::Future<void>(std::string target)> startTapped;
  // The test-drive card's action and its location actions; the trial row's tap and gear.
  std::function<void()> ctaTapped;
  std::function<void()> changeCountry;
  std::function<void()> rowTapped;
  std::function<void()> gearTapped;
};

}  // namespace korvel::app
