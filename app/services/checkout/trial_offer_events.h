#pragma once

// The trial offer's analytics events ("trial_offer_started", "trial_offer_deferred",
// "trial_offer_closed") and the mark that the user put the trial welcome off for the current
// account revision. Until they are sent, the events go to the debug log (tag
// "trial_offer_analytics").
//
//   TrialOfferEvents::record("trial_offer_closed", offer, "close_button");
//   TrialOfferEvents::markDeferred();   TrialOfferEvents::deferred();   // true until the revision moves

#include <string>

#include "app/services/checkout/trial_offer.h"

namespace korvel::app {

class TrialOfferEvents {
 public:
  static void record(const std::string& event, const TrialOffer& offer, const std::string& reason = {});
  static void markDeferred();
  static bool deferred();
};

}  // namespace korvel::app
