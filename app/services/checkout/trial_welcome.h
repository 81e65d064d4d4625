#pragma once

// TrialWelcome: the gateway trial offer for a checkout and for the home screen's welcome
// window, and the mark that the user put the welcome off for the current account revision.
//
//   std::optional<TrialOffer> offer = co_await TrialWelcome::loadOffer({.termMonths = 12});
//   std::optional<TrialOffer> window = co_await TrialWelcome::loadWindowOffer();
//   int revision = TrialWelcome::markDeferred();   // TrialWelcome::deferred() until it moves
//
// The loader (trial/trial_welcome_loader.cpp): signed out gives none; the account info for a
// checkout is asked for, bounded by kAccountInfoBound (unknown when it fails or is late); the
// backend is asked for an offer only when the info is unknown, or its "trial_at_checkout" is
// on and, for the window, its "trial_offer_window" too; the offer is quoted for the info's
// checkout country (empty when unknown). It never fails: every error gives none.
//
// loadWindowOffer runs the loader the root state installs (setWindowOfferLoader with
// loadWindowOfferNow); without one there is no offer.

#include <chrono>
#include <functional>
#include <optional>

#include "app/services/checkout/trial_offer.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct TrialOfferRequest {
  // The term the checkout quotes; only 3, 6 and 12 are sent.
  std::optional<int> termMonths;
};

class TrialWelcome {
 public:
  using Loader = std::function<toolkit::async::Future<std::optional<TrialOffer>>()>;

  static constexpr time::Duration kAccountInfoBound = std::chrono::seconds(6);

  // The offer for a checkout (the welcome window's switch is not read).
  static toolkit::async::Task<std::optional<TrialOffer>> loadOffer(TrialOfferRequest request = {});
  // The welcome window's offer through the installed loader.
  static toolkit::async::Future<std::optional<TrialOffer>> loadWindowOffer();
  static void setWindowOfferLoader(Loader loader);
  // The loader the root state installs: the offer for the welcome window, no term.
  static toolkit::async::Future<std::optional<TrialOffer>> loadWindowOfferNow();

  // Marked in the current account revision.
  static bool deferred();
  // Marks the deferral for the current account revision and answers that revision.
  static int markDeferred();
};

}  // namespace korvel::app
