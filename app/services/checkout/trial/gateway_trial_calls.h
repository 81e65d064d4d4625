#pragma once

// The backend's trial calls for the signed-in account, both with the bearer token:
//
//   gatewayTrialOffer: GET "<base>/subscriptions/recurring/trial" ("?term_months=" only for 3,
//   6 or 12): the offer of "data" (GatewayTrialOffer::fromJson), or none.
//   trialWelcomeEligibility: GET "<base>/subscriptions/trial-eligibility": eligible only for a
//   "status" "success" and a "data"."eligible" exactly true; the window on unless
//   "data"."offer_window" is off.
//
//   std::optional<GatewayTrialOffer> offer = co_await gatewayTrialOffer({.termMonths = 12});
//   TrialWelcomeEligibility e = co_await trialWelcomeEligibility();
//
// An answer counts only with a token still held, the account revision unchanged, status 200
// and an object body; a non-empty "data"."client_id" becomes the trial analytics owner of
// that revision. Signed out nothing is sent. Neither call fails: every other outcome gives no
// offer, or not eligible with the window on.

#include <optional>

#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GatewayTrialOfferArgs {
  std::optional<int> termMonths;
};

toolkit::async::Task<std::optional<GatewayTrialOffer>> gatewayTrialOffer(GatewayTrialOfferArgs args = {});

struct TrialWelcomeEligibility {
  bool eligible = false;
  bool offerWindow = true;
  friend bool operator==(const TrialWelcomeEligibility&, const TrialWelcomeEligibility&) = default;
};

toolkit::async::Task<TrialWelcomeEligibility> trialWelcomeEligibility();
// The `eligible` part of trialWelcomeEligibility.
toolkit::async::Task<bool> trialWelcomeEligible();

}  // namespace korvel::app
