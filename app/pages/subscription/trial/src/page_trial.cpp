/*
 * Derives from the page's fields and props whether a gateway trial is on offer, accepted, or
 * competing with a promo code, and moves the checkout form between those states. The getters keep
 * no state and work out their answer on every call, so the fields the actions write are the single
 * source. An accepted trial lives in `_acceptedTrial`, while `_trialSelected` together with
 * `_webRecurring` says whether the form is on the trial side. Accepting saves the previous form in
 * `_trialRestore`, which leaving puts back. The last two functions change fields without calling
 * `rebuild` themselves.
 */
#include "app/pages/subscription/trial/page_trial.h"

#include <algorithm>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/checkout/promo/promo_term_rule.h"
#include "app/services/checkout/trial_welcome.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr const char* kCardPlacement = "purchase_page_card";

// Checked by the actions that change the order's terms, so a payment under way keeps the plan,
// quantity and method it started with.
bool blocked(const SubscriptionPageState& page) { return page._webBusy || page._storePurchasing; }

// The opener handed a trial offer that is still in force.
bool liveTrialParameter(const SubscriptionPageState& page) {
  return page.props().trialOffer.has_value() && !page._widgetTrialWithdrawn;
}

// A one-time order counts as one whatever the quantity field holds: with `_webQuantity` 4 and
// auto-renew off this gives 1.
int orderQuantity(const SubscriptionPageState& page) { return page._webRecurring ? page._webQuantity : 1; }

// Each message goes together with its stamp. This only writes fields, so it is called from inside
// a `rebuild`.
void clearMessages(SubscriptionPageState& page) {
  page._webMessage.reset();
  page._webMessageStamp.reset();
  page._storeError.reset();
  page._storeErrorStamp.reset();
}

void recordCard(const char* name, const std::optional<TrialOffer>& offer) {
  if (offer) TrialOfferAnalytics::record(name, *offer, kCardPlacement);
}

}  // namespace

const std::vector<std::string>& trialWebMethods() {
  static const std::vector<std::string> methods = {"stripe_card",         "paypal",
                                                   "payssion_sbp_ru",     "payssion_sberpay_ru",
                                                   "payssion_bankcard_ru", "payssion_yoomoney_ru"};
  return methods;
}

// An explicit value from the opener wins even when it is false: `preferTrial` = false with a test
// drive that prefers the trial still gives false.
bool preferTrial(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (props.preferTrial) return *props.preferTrial;
  return props.nopayCheckout && props.nopayCheckout->preferTrial;
}

bool inlineTrialAllowedByEntry(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (props.trialOffer || props.autoPurchaseProductId || props.initialUpgradeFromQuantity) return false;
  if (props.locations.size() <= 1) return true;
  return props.locations.size() == 2 && props.nopayCheckout != nullptr;
}

std::optional<TrialOffer> cardTrialOffer(const SubscriptionPageState& page) { return cardOffer(page); }

// The accepted copy comes first, so the form keeps its terms even if the loaded offer or the
// tariff changes afterwards.
std::optional<TrialOffer> formTrialOffer(const SubscriptionPageState& page) {
  if (page._acceptedTrial) return page._acceptedTrial;
  return cardTrialOffer(page);
}

// Switching auto-renew off turns the trial off here without clearing `_trialSelected`. An offer
// handed in by the opener and still in force also keeps the inline form off, so the two trials
// never run at once.
bool formTrialOn(const SubscriptionPageState& page) {
  return page._trialSelected && page._webRecurring && !page._trialRefused && !liveTrialParameter(page) &&
         formTrialOffer(page).has_value();
}

// Before acceptance the quantity is passed through unlimited. Afterwards it is held to the offer:
// 5 with a limit of 3 gives 3. A limit of 0 is raised to 1, because `std::clamp` needs a lower
// bound no greater than the upper one.
int formTrialQuantity(const SubscriptionPageState& page) {
  if (!page._acceptedTrial) return page._webQuantity;
  const std::optional<TrialOffer> offer = formTrialOffer(page);
  return std::clamp(page._webQuantity, 1, offer ? std::max(1, offer->maxQuantity) : 1);
}

bool inlineTrialCardVisible(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (page._trialRefused || page._inlineTrialLeft) return false;
  if (promoFromLink(page)) return false;
  if (props.pendingPayment && !page._promoCode.empty()) return false;
  if (!cardTrialOffer(page) || page._acceptedTrial || formTrialOn(page)) return false;
  if (!inlineTrialAllowedByEntry(page)) return false;
  if (page._webRoute != true || isCryptoOnlyCheckoutCountry(page._checkoutCountry)) return false;
  // Free slots and upgrades are looked up on the tariff being shown: a free slot of the ordinary
  // tariff does not hide the card on the shared one.
  if (!page._sharedTier) {
    if (page._slots.available > 0 || page._upgradeFromQuantity) return false;
  } else if (sharedFreeSlotShown(page) || sharedUpgradeFrom(page)) {
    return false;
  }
  // Until `_recurringLoaded` is set, an empty `_recurring` does not yet mean there is none, so the
  // card waits for it.
  return !page._storePromoOffer && page._recurringLoaded && !page._recurring;
}

// The limit itself is allowed: with a maximum of 3, an order of 3 is fine and 4 is over. A
// one-time order counts as 1, and without an offer nothing is over.
bool inlineTrialOverLimit(const SubscriptionPageState& page) {
  const std::optional<TrialOffer> offer = cardTrialOffer(page);
  return offer && offer->maxQuantity < orderQuantity(page);
}

bool promoTrialChoiceVisible(const SubscriptionPageState& page) {
  if (!promoEligible(page) || text::trim(page._promoCode).empty() || !page._webRecurring) return false;
  if (!formTrialOffer(page) || page._trialRefused || liveTrialParameter(page)) return false;
  // Choosing the discount turns the trial form off, so the flag is what keeps the choice on screen
  // and lets the user switch back.
  if (!formTrialOn(page) && !page._promoChosenOverTrial) return false;
  const bool failedHere = promoFailedHere(page);
  // A failed code hides the choice while the trial is on, but not once the discount was chosen.
  // Otherwise a code that fails after the switch would take away the way back to the trial.
  if (failedHere && !page._promoChosenOverTrial) return false;
  if (quotedPromo(page)) return true;
  if (page._promoChosenOverTrial && failedHere) return true;
  return page._appliedPromoCode == normalPromoCode(page._promoCode);
}

std::vector<json::Json> promoChoiceSuggestions(const SubscriptionPageState& page) {
  std::vector<json::Json> out;
  // Suggestions belong to the cart they were fetched for. After the cart changes, the keys differ
  // and the old ones are not offered.
  if (!page._promoSuggestionsCartKey || *page._promoSuggestionsCartKey != promoCartKey(page)) return out;
  const std::string current = normalPromoCode(page._promoCode);
  for (const json::Json& offer : page._promoSuggestions) {
    const std::string code = normalPromoCode(promoOfferCode(offer));
    if (!code.empty() && code != current) out.push_back(offer);
  }
  return out;
}

// A failed code passes `promoTrialChoiceVisible` only when the discount was chosen, so the chips
// appear only on the discount side.
bool promoChoiceShowsChips(const SubscriptionPageState& page) {
  return promoTrialChoiceVisible(page) && !quotedPromo(page) && promoFailedHere(page) &&
         !promoChoiceSuggestions(page).empty();
}

bool trialInPlay(const SubscriptionPageState& page) {
  if (trialOffer(page) || formTrialOn(page) || promoTrialChoiceVisible(page)) return true;
  // A deferred welcome leaves the card visible but takes it out of play.
  return inlineTrialCardVisible(page) && !TrialWelcome::deferred();
}

bool trialEligible(const SubscriptionPageState& page) {
  // A test drive's price inputs would answer for a test-drive checkout; its context carries
  // none yet, so such a page counts as not eligible without an offer.
  return trialOffer(page).has_value() || page._inlineTrialOffer.has_value();
}

bool storeTrialInPlay(const SubscriptionPageState& page) {
  if (page._webRoute != false) return false;
  return trialOffer(page).has_value();  // no store offers carry a trial period here
}

bool storeTrialAvailable(const SubscriptionPageState&) { return false; }

// Only a blank checkout country falls back to an offer, and the card's offer is asked before the
// opener's. The result is trimmed and upper case, so " nl " becomes "NL".
std::string effectiveGatewayTrialCountry(const SubscriptionPageState& page) {
  std::string country = page._checkoutCountry;
  if (text::trim(country).empty()) {
    if (const std::optional<TrialOffer> offer = cardTrialOffer(page)) {
      country = offer->checkoutCountry;
    } else if (page.props().trialOffer) {
      country = page.props().trialOffer->checkoutCountry;
    }
  }
  return text::asciiUpper(text::trim(country));
}

// States that already commit the form to a trial are answered first. The rest follows the card's
// rules, but reads the loaded offer directly and, on the shared tariff, searches the plans for a
// monthly trial quote.
bool hasTrialInPlayForDefaultTerm(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (liveTrialParameter(page)) return true;
  // A selected trial on an auto-renewing form counts here even without an offer, unlike in
  // `formTrialOn`.
  if (page._acceptedTrial || formTrialOn(page) || (page._trialSelected && page._webRecurring) ||
      promoTrialChoiceVisible(page)) {
    return true;
  }
  if (page._trialRefused || page._inlineTrialLeft) return false;
  if (TrialWelcome::deferred()) return false;
  if (!page._linkedPromoCode.empty() && page._promoCode == page._linkedPromoApplied) return false;
  if (props.pendingPayment && !page._promoCode.empty()) return false;
  if (!inlineTrialAllowedByEntry(page) || page._webRoute != true) return false;
  if (isCryptoOnlyCheckoutCountry(effectiveCheckoutCountry(page)) || !page._recurringLoaded) return false;
  if (page._recurring || page._storePromoOffer) return false;
  if (page._upgradeFromQuantity) return false;
  if (!page._sharedTier && page._slots.available > 0) return false;
  if (page._sharedTier && (sharedFreeSlotShown(page) || sharedUpgradeFrom(page))) return false;
  if (!page._inlineTrialOffer) return false;
  if (!page._sharedTier) return true;
  // The ordinary tariff needs only the loaded offer. The shared one also needs a one-month plan
  // whose quote allows both trial and auto-renew, in USD and in the offer's currency: a "usd"
  // quote matches a "USD" offer, while a "EUR" offer matches none.
  const std::string currency = text::asciiUpper(page._inlineTrialOffer->currency);
  for (const Pricing& plan : webPlans(page)) {
    if (pricingMonths(plan) != 1 || !plan.sharedVpn) continue;
    const SharedVpnQuote& quote = *plan.sharedVpn;
    if (quote.available && quote.trialAvailable && quote.autoRenewAvailable &&
        text::asciiUpper(quote.currency) == "USD" && text::asciiUpper(quote.currency) == currency) {
      return true;
    }
  }
  return false;
}

void acceptInlineTrial(SubscriptionPageState& page) {
  const std::optional<TrialOffer> offer = cardTrialOffer(page);
  if (!offer || blocked(page)) return;
  recordCard("trial_offer_started", offer);
  std::optional<int> term;
  page.rebuild([&] {
    page._acceptedTrial = offer;
    clearMessages(page);
    // The snapshot has to be taken before the lines below overwrite these four fields, as
    // `leaveInlineTrial` restores from it.
    page._trialRestore = TrialRestore{.method = page._webMethod,
                                      .pricingId = page._selectedPricingId,
                                      .quantity = page._webQuantity,
                                      .recurring = page._webRecurring};
    // Must run before `_webRecurring` is set: a one-time order with `_webQuantity` 4 starts the
    // trial with 1, but after that line it would count as 4.
    page._webQuantity = std::clamp(orderQuantity(page), 1, std::max(1, offer->maxQuantity));
    page._webRecurring = true;
    page._trialSelected = true;
    const std::vector<std::string>& methods = trialWebMethods();
    // A method the trial cannot use is replaced by the first of the list; a usable one stays.
    if (std::find(methods.begin(), methods.end(), page._webMethod) == methods.end()) page._webMethod = methods.front();
    page._trialMethodSet = false;
    const std::optional<Pricing> plan = page._sharedTier ? gatewayTrialPlan(page) : selectedWebPlan(page);
    if (plan) page._selectedPricingId = plan->pricingId;
    // Remembers the plan the trial began with, so leaving can tell whether the user has picked
    // another since.
    page._trialPricingId = page._selectedPricingId;
    syncLinkedPromoToTerm(page);
    if (page._sharedTier) {
      term = trialQuoteMonths(page);
    } else if (const std::optional<Pricing> selected = selectedWebPlan(page)) {
      term = pricingMonths(*selected);
    }
  });
  // The offer was quoted for its own term. With an offer of 1 month and a selected plan of 3, a
  // new quote for 3 is requested after the state change; with equal terms nothing is sent.
  if (term && *term != offer->months) requoteAcceptedTrial(page.self(), *offer, *term);
}

void deferInlineTrialCard(SubscriptionPageState& page) {
  const std::optional<TrialOffer> offer = cardTrialOffer(page);
  recordCard("trial_offer_dismissed", offer);
  // Marked before the rebuild, so `trialInPlay` and `hasTrialInPlayForDefaultTerm` already see the
  // deferral while the page rebuilds.
  TrialWelcome::markDeferred();
  page.rebuild([&] {
    page._inlineTrialCollapsed = true;
    syncLinkedPromoToTerm(page);
  });
}

void expandInlineTrialCard(SubscriptionPageState& page) {
  recordCard("trial_offer_expanded", cardTrialOffer(page));
  // Only the card's size changes; the deferral set by `deferInlineTrialCard` is not lifted here.
  page.rebuild([&] { page._inlineTrialCollapsed = false; });
}

// With `dismiss` the card stays hidden afterwards through `_inlineTrialLeft`. Without it, as
// `payNowWithoutTrial` calls it, the card may be shown again and no close event is recorded.
void leaveInlineTrial(SubscriptionPageState& page, bool dismiss) {
  if (!page._acceptedTrial || blocked(page)) return;
  if (dismiss) recordCard("trial_offer_closed", page._acceptedTrial);
  page.rebuild([&] {
    page._acceptedTrial.reset();
    if (dismiss) page._inlineTrialLeft = true;
    page._trialSelected = false;
    clearMessages(page);
    if (page._trialRestore) {
      const TrialRestore restore = *page._trialRestore;
      page._webRecurring = restore.recurring;
      page._webMethod = restore.method;
      page._webQuantity = restore.quantity;
      // A plan the user picked after accepting stays.
      if (!page._trialPricingId || page._trialPricingId == page._selectedPricingId) {
        page._selectedPricingId = restore.pricingId;
      }
      syncLinkedPromoToTerm(page);
    }
    page._trialRestore.reset();
    page._trialPricingId.reset();
  });
}

// An accepted trial is normally left through `leaveInlineTrial`, which restores the earlier form.
// With `keepCart` the accepted offer, snapshot and current cart all stay and only the selection
// goes off, so the trial can be switched on again.
void payNowWithoutTrial(SubscriptionPageState& page, const std::string& placement, bool automatic, bool keepCart) {
  if (blocked(page)) return;
  json::Json props = {{"placement", placement}, {"on", false}};
  if (automatic) props["auto"] = true;
  TrialOfferAnalytics::recordEvent("trial_toggled", props);
  if (page._acceptedTrial && !keepCart) {
    leaveInlineTrial(page, /*dismiss=*/false);
    return;
  }
  page.rebuild([&] {
    if (!keepCart) {
      page._acceptedTrial.reset();
      page._trialRestore.reset();
      page._trialPricingId.reset();
    }
    page._trialSelected = false;
    clearMessages(page);
    syncLinkedPromoToTerm(page);
  });
}

void choosePromoOrTrial(SubscriptionPageState& page, bool trial, bool automatic) {
  if (blocked(page)) return;
  const bool trialSide = page._trialSelected && page._webRecurring;
  // Choosing the side already active ends here, so it records no event and changes nothing.
  if (trial == trialSide) return;
  const std::string code = normalPromoCode(page._promoCode);
  TrialOfferAnalytics::recordEvent("promo_trial_choice", {{"placement", "purchase_page_form"},
                                                          {"auto", automatic},
                                                          {"choice", trial ? "trial" : "discount"},
                                                          {"code", code}});
  if (trial) {
    TrialOfferAnalytics::recordEvent("trial_toggled", {{"placement", "promo_trial_choice"}, {"on", true}});
    page.rebuild([&] {
      page._promoChosenOverTrial = false;
      page._webRecurring = true;
      page._trialSelected = true;
      page._webMessage.reset();
      page._webMessageStamp.reset();
    });
    return;
  }
  if (!quotedPromo(page)) return;
  payNowWithoutTrial(page, "promo_trial_choice", automatic, /*keepCart=*/true);
  // Set after the trial is off: from then on this flag alone satisfies the test in
  // `promoTrialChoiceVisible` that needs the trial on or the discount chosen.
  page.rebuild([&] { page._promoChosenOverTrial = true; });
}

void forgetTrialAfterPromoRemoved(SubscriptionPageState& page) {
  // While the trial is selected, removing the code leaves the accepted offer in place.
  if (!page._promoChosenOverTrial || page._trialSelected) return;
  page._acceptedTrial.reset();
  page._trialRestore.reset();
  page._trialPricingId.reset();
  page._promoChosenOverTrial = false;
}

void withdrawRefusedTrial(SubscriptionPageState& page) {
  page._trialRefused = true;
  // Makes `liveTrialParameter` false, so an offer from the opener stops counting as well.
  page._widgetTrialWithdrawn = true;
  page._acceptedTrial.reset();
  page._trialRestore.reset();
  page._inlineTrialOffer.reset();
  page._trialSelected = false;
  // The order goes on as an ordinary auto-renewing one; the snapshot was dropped above, so the
  // form from before the trial is not brought back.
  page._webRecurring = true;
  syncLinkedPromoToTerm(page);
}

}  // namespace korvel::app
