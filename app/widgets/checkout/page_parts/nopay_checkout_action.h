#pragma once

// NopayCheckoutAction: what the purchase page, opened from the test drive's keep-and-buy
// flow, asks that flow to do once the page closes: carry on with its own order plan (none),
// pick another route (change), order only the exit as a personal location (exitOnly) or as a
// shared seat (sharedExitOnly), or nothing more because the user took the free tier
// (freeConnected). Its text form is "NopayCheckoutAction." and the member's name.

#include <string>

namespace korvel::app {

enum class NopayCheckoutAction { none, change, exitOnly, sharedExitOnly, freeConnected };

inline std::string toString(NopayCheckoutAction action) {
  switch (action) {
    case NopayCheckoutAction::none: return "NopayCheckoutAction.none";
    case NopayCheckoutAction::change: return "NopayCheckoutAction.change";
    case NopayCheckoutAction::exitOnly: return "NopayCheckoutAction.exitOnly";
    case NopayCheckoutAction::sharedExitOnly: return "NopayCheckoutAction.sharedExitOnly";
    case NopayCheckoutAction::freeConnected: return "NopayCheckoutAction.freeConnected";
  }
  return "NopayCheckoutAction.none";
}

}  // namespace korvel::app
