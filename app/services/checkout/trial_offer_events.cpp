/*
 * Writes each trial offer event as one debug log line and remembers the account revision in which
 * the welcome was put off. The mark is never cleared; it lapses when the current revision no
 * longer equals it. It is separate from the mark TrialWelcome keeps, so setting one does not set
 * the other.
 */
#include "app/services/checkout/trial_offer_events.h"

#include <optional>

#include "app/services/api/my_api.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace {

std::optional<int>& deferredRevision() {
  static std::optional<int> revision;  // UI thread only
  return revision;
}

}  // namespace

void TrialOfferEvents::record(const std::string& event, const TrialOffer& offer, const std::string& reason) {
  // A closed six-month offer gives "trial_offer_closed product=gateway.subscription.6m days=7
  // reason=close_button".
  std::string line = event + " product=" + offer.productId() + " days=" + std::to_string(offer.days);
  if (!reason.empty()) line += " reason=" + reason;
  log::debug("trial_offer_analytics", line);
}

void TrialOfferEvents::markDeferred() { deferredRevision() = MyAPI::accountRevision().value(); }

bool TrialOfferEvents::deferred() {
  return deferredRevision() && *deferredRevision() == MyAPI::accountRevision().value();
}

}  // namespace korvel::app
