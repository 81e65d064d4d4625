// The trial's waits: the inline offer load, the re-quote of an accepted offer for another term,
// and the start of a trial order.

#include <algorithm>
#include <chrono>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/trial_welcome.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

constexpr std::chrono::seconds kTrialRequoteBound{6};

// A test-drive checkout of a signed-out guest gets no inline trial.
bool signedOutTestDrive(const SubscriptionPageState& page) {
  return page.props().nopayCheckout && !MyAPI::hasAccessToken();
}

}  // namespace

async::Task<void> loadInlineTrialOffer(std::shared_ptr<SubscriptionPageState> page) {
  if (!inlineTrialAllowedByEntry(*page) || signedOutTestDrive(*page)) co_return;
  // Every await below takes a named value: g++ 12 destroys temporaries of a co_await
  // expression twice.
  const TrialOfferRequest request{.termMonths = trialQuoteMonths(*page)};
  async::Task<std::optional<TrialOffer>> loading = TrialWelcome::loadOffer(request);
  if (page->_slotsFuture) {
    try {
      async::Future<SubscriptionSlots> slotLoad = *page->_slotsFuture;
      co_await slotLoad;
    } catch (...) {
      // The slot load reports its own failure; the offer does not depend on its outcome.
    }
  }
  std::optional<TrialOffer> offer;
  try {
    offer = co_await loading;
  } catch (...) {
    co_return;
  }
  if (!page->mounted()) co_return;
  page->rebuild([&] {
    page->_inlineTrialOffer = offer;
    const SubscriptionPageProps& props = page->props();
    if (offer && props.nopayCheckout && !page->_sharedTier && page->_webRecurring && !offer->cryptoOnly() &&
        !isCryptoOnlyCheckoutCountry(page->_checkoutCountry) && !page->_recurring) {
      page->_trialSelected = (preferTrial(*page) || trialEligible(*page)) && !page->_trialRefused;
      if (preferTrial(*page)) page->_acceptedTrial = offer;
    }
    if (!offer && props.nopayCheckout && page->_trialSelected && !trialOffer(*page)) {
      page->_trialSelected = false;
      page->_acceptedTrial.reset();
    }
    syncLinkedPromoToTerm(*page);
  });
}

async::Task<void> requoteAcceptedTrial(std::shared_ptr<SubscriptionPageState> page, TrialOffer offer, int termMonths) {
  const int revision = MyAPI::accountRevision().value();
  std::optional<TrialOffer> fresh;
  try {
    const TrialOfferRequest request{.termMonths = termMonths};
    async::Future<std::optional<TrialOffer>> bounded = async::timeout(TrialWelcome::loadOffer(request), kTrialRequoteBound);
    fresh = co_await bounded;
  } catch (...) {
    co_return;  // late or failed: the accepted offer stays
  }
  if (!page->mounted() || !fresh || MyAPI::accountRevision().value() != revision) co_return;
  if (page->_acceptedTrial != offer) co_return;
  page->rebuild([&] { page->_acceptedTrial = fresh; });
}

async::Task<void> startGatewayTrial(std::shared_ptr<SubscriptionPageState> page, Pricing plan) {
  const std::optional<TrialOffer> offer = trialOffer(*page);
  if (offer) TrialOfferAnalytics::recordPurchase("purchase_initiated", offer->productId());
  page->rebuild([&] {
    page->_selectedPricingId = plan.pricingId;
    page->_webRecurring = true;
    page->_trialSelected = true;
    int most = offer ? std::max(1, offer->maxQuantity) : 1;
    if (page->_sharedTier) most = std::max(1, std::min(most, sharedWebMaxQuantity(*page)));
    page->_webQuantity = std::clamp(page->_webQuantity, 1, most);
  });
  async::Task<void> started = startWebCheckout(page);
  co_await started;
}

}  // namespace korvel::app
