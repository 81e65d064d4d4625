#pragma once

// TrialWelcome: the offer the home screen's welcome window shows. The root state hands
// `loadWindowOffer` to the home screen; until the checkout flow installs its loader, there
// is no offer (none).

#include <functional>
#include <optional>

#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class TrialWelcome {
 public:
  using Loader = std::function<toolkit::async::Future<std::optional<TrialOffer>>()>;

  static toolkit::async::Future<std::optional<TrialOffer>> loadWindowOffer();
  static void setWindowOfferLoader(Loader loader);
};

}  // namespace korvel::app
