/*
 * Moves the page from the store route to the web route when the store fails or refuses, and writes
 * the price texts for paying by SBP instead. The moves set the route first, then pick the method
 * and mode, and bring the linked promo in line last. The price texts start from a dollar price and
 * use a rate from the upsell or the account; a rate of zero means unknown and leaves the price
 * out.
 */
#include "app/pages/subscription/rescue/store_fallback.h"

#include <algorithm>

#include "app/features/free_tier/usd_amount_texts.h"
#include "app/pages/subscription/pricing/web_method_order.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/rescue/rescue_actions.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/services/api/my_api.h"
#include "app/services/store/refusal/store_refusal.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace {

constexpr const char* kSbp = "payssion_sbp_ru";
constexpr const char* kGooglePay = "googlepay";
constexpr const char* kRouble = "₽";


bool offered(const SubscriptionPageState& page, std::string_view id) {
  for (const CheckoutMethod& method : webMethods(page)) {
    if (method.id == id) return true;
  }
  return false;
}

std::string upperTrimmed(std::string_view text) { return text::asciiUpper(text::trim(text)); }

// The dollars-to-roubles rate: the upsell's when it prices in roubles, else the account's.
double rubRate(const SubscriptionPageState& page) {
  const std::optional<FreeUpsell>& upsell = page.props().upsell;
  // A rouble upsell's rate is returned as it stands, without trying the account's rate if it is
  // zero.
  if (upsell && upsell->currency == "RUB") return upsell->usdRubRate;
  const AccountInfo* info = checkoutInfo(page);
  return info ? info->usdRubRate() : 0;
}


void selectSbpWhenOffered(SubscriptionPageState& page) {
  // When SBP is not offered, the current method and its touched flag stay as they were.
  if (!offered(page, kSbp)) return;
  page._webMethod = kSbp;
  page._webMethodTouched = true;
}

}  // namespace

std::string storeUnavailableNotice() {
  // This platform has no app store to name: the text speaks of the store in general.
  return MyAPI::tr("checkout_store_unavailable");
}

namespace {

void moveToWebRoute(SubscriptionPageState& page, const char* why) {
  // A page already on the web route is left alone, so repeated store failures log and rebuild only
  // once.
  if (!page.mounted() || page._webRoute == true) return;
  log::info("subscription", std::string("store route left for the web route: ") + why);
  page.rebuild([&] {
    page._webRoute = true;
    page._storeCatalogLoading = false;
    syncRuSbpV1DefaultMode(page);
    syncLinkedPromoToTerm(page);
  });
}

}  // namespace

void fallBackFromBrokenStore(SubscriptionPageState& page) { moveToWebRoute(page, "the store's catalogue query failed"); }

void fallBackFromUnresponsiveStore(SubscriptionPageState& page) {
  moveToWebRoute(page, "the store gave no catalogue");
}

// Unlike moveToWebRoute, this also runs when the page is already on the web route, because the
// notice and the method still have to be set.
void payInAppAfterRefusal(SubscriptionPageState& page, const std::optional<std::string>& method, int noticeRevision) {
  if (!page.mounted()) return;
  page.rebuild([&] {
    page._webRoute = true;
    page._storeError.reset();
    setWebMessage(page, storeUnavailableNotice(), noticeRevision, {.error = false});
    // The requested method wins if it is offered, except Google Pay, which is passed over.
    if (method && *method != kGooglePay && offered(page, *method)) {
      page._webMethod = *method;
      page._webMethodTouched = true;
    } else if (isRussianCheckout(page)) {
      // A method the user picked is kept unless it is Google Pay. A touched "stripe_card" stays,
      // while "googlepay" gives way to SBP if that is offered.
      if (!page._webMethodTouched || page._webMethod == kGooglePay) selectSbpWhenOffered(page);
    }
    syncRuSbpV1DefaultMode(page);
    syncLinkedPromoToTerm(page);
  });
}

// Sets the fields directly without a rebuild of its own and without testing that the page is
// mounted, so both are up to the caller.
void fallbackStoreToRubSbp(SubscriptionPageState& page, int noticeRevision, bool subscription, bool trial) {
  page._webRoute = true;
  page._storeError.reset();
  page._storeRefusal = StoreRefusal{.kind = "store_offer_unavailable"};
  page._webRecurring = subscription;
  page._ruSbpDefaultApplied = false;
  if (!subscription) {
    // Marks the one-time mode as an explicit choice, as makeOneTimeCart does, so later automatic
    // mode choices leave it alone.
    page._webModeChosen = true;
    page._webModeTouched = true;
  } else if (trial && !page._trialRefused) {
    page._trialSelected = true;
  }
  setWebMessage(page, storeUnavailableNotice(), noticeRevision, {.error = false});
  selectSbpWhenOffered(page);
  // Skipped whenever trial was asked for, even if it was refused and _trialSelected was not set
  // here, because the test is on the argument.
  if (!trial) syncRuSbpV1DefaultMode(page);
  syncLinkedPromoToTerm(page);
}

// Asks the strongest sign first: the checkout country, the account's home country, its currencies,
// then the page language. "RU" or a known foreign code at either country step settles it.
bool isRussianCustomerForStoreHint(const SubscriptionPageState& page) {
  const std::string country = upperTrimmed(page._checkoutCountry);
  if (country == "RU") return true;
  if (isKnownForeignCountryCode(country)) return false;
  const AccountInfo* info = checkoutInfo(page);
  if (info) {
    const std::string home = upperTrimmed(info->homeCountry());
    if (home == "RU") return true;
    if (isKnownForeignCountryCode(home)) return false;
    // Currency counts only when the checkout country is blank. With a blank country and no telling
    // home country, "RUB" in either field is enough for true.
    if (country.empty() && (upperTrimmed(info->currency()) == "RUB" || upperTrimmed(info->localCurrency()) == "RUB")) {
      return true;
    }
  }
  // A country that is filled in but not recognised ends as false, so the page language is asked
  // only when it is blank.
  if (!country.empty()) return false;
  // No store offer is ever selected here, so its currency says nothing.
  return page.mounted() && pageLanguageCode(page) == "ru";
}

std::string sbpFallbackButtonLabel(const SubscriptionPageState& page) {
  // A subscription is priced for one unit; the store quantity applies only to one-time purchases.
  const int count = page._storeSubscription ? 1 : storeOneTimeCount(page);
  const std::optional<Pricing> plan = selectedWebPlan(page);
  std::optional<std::string> price = plan ? rubNote(page, *plan, count) : std::nullopt;
  // rubNote may answer in another local currency, so a text without the rouble sign is worked out
  // again from dollars. For a price of "5.99", a count of 2 and a rate of 90, rubFromUsd gets
  // 11.98 and 90. If that fails, the earlier text stays.
  if (plan && (!price || price->find(kRouble) == std::string::npos)) {
    const std::optional<double> amount = text::realNumber(text::trim(plan->price));
    const double rate = rubRate(page);
    if (amount && rate > 0) {
      if (std::optional<std::string> roubles = rubFromUsd(*amount * std::max(count, 1), rate)) price = "≈ " + *roubles;
    }
  }
  // The store offer's own price text would come next; no store offer exists on this platform.
  if (price && !price->empty()) return pageText(page, "checkout_sbp_fallback_cta_with_price", {{"price", *price}});
  return pageText(page, "checkout_sbp_fallback_cta");
}

// Despite the name, the note is in the account's local currency when there is one with a rate, and
// in roubles otherwise. Plans not priced in USD get no note.
std::optional<std::string> rubNote(const SubscriptionPageState& page, const Pricing& plan, int count) {
  if (upperTrimmed(plan.currency) != "USD") return std::nullopt;
  const std::optional<double> price = text::realNumber(text::trim(plan.price));
  if (!price) return std::nullopt;
  // A count of zero or less is priced as one unit.
  const double amount = *price * std::max(count, 1);
  const AccountInfo* info = checkoutInfo(page);
  if (info) {
    const std::string local = upperTrimmed(info->localCurrency());
    if (!local.empty() && local != "USD" && info->usdLocalRate() > 0) {
      const std::optional<std::string> text = localCurrencyFromUsd(local, amount, info->usdLocalRate());
      // Final either way: if the local amount cannot be written, there is no note at all rather
      // than one in roubles.
      return text ? std::optional<std::string>("≈ " + *text) : std::nullopt;
    }
    const std::string country = upperTrimmed(info->checkoutCountry());
    // An account whose checkout country is known and is not "RU" gets no rouble note; a blank
    // country lets it through.
    if (!country.empty() && country != "RU") return std::nullopt;
  }
  const double rate = rubRate(page);
  if (rate <= 0) return std::nullopt;
  const std::optional<std::string> roubles = rubFromUsd(amount, rate);
  return roubles ? std::optional<std::string>("≈ " + *roubles) : std::nullopt;
}

}  // namespace korvel::app
