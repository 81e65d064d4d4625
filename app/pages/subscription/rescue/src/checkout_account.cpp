/*
 * Creates the account-info request a checkout runs on and decides later whether an attempt still
 * belongs to the page's current context. A new request goes into `_trialAccount`; unless it is a
 * resume with unchanged context, it also becomes the tracked source with a new stamp, and its
 * successful answer is recorded as the last good source. Callbacks hold the page weakly, so a
 * request in flight does not keep a closed page alive.
 */
#include "app/pages/subscription/rescue/checkout_account.h"

#include <utility>

#include "app/pages/subscription/pricing/web_method_order.h"
#include "app/services/account_info/get_account_info.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/checkout_open_policy.h"
#include "lib/json/json.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

AccountInfoFuture trialAccount(SubscriptionPageState& page) {
  // Both ways out of newCheckoutAccountSource set `_trialAccount` first, so the dereference below
  // has a value.
  if (!page._trialAccount) newCheckoutAccountSource(page);
  return *page._trialAccount;
}

AccountInfoFuture newCheckoutAccountSource(SubscriptionPageState& page, bool resume) {
  RequestToken token = newRequestToken();
  // Replacing the page's token outdates the previous request, whose isCurrent test compares its
  // own token with this one.
  page._accountSourceToken = token;
  AccountInfoFuture source;
  if (isGuestNopay(page)) {
    source = toolkit::async::makeReadyFuture(DataOrFailure<AccountInfo>::data(guestNopayAccountInfo(page)));
  } else {
    std::weak_ptr<toolkit::ui::StateBase> weak = page.weak_from_this();
    // Held weakly, so the request does not keep its own token alive: once the page drops it,
    // lock() gives null and the test answers false.
    std::weak_ptr<const int> weakToken = token;
    CurrencyTest isCurrent = [weak, weakToken] {
      std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
      std::shared_ptr<const int> mine = weakToken.lock();
      return live != nullptr && mine != nullptr && live->_consumerCurrent() && live->_accountSourceToken == mine;
    };
    source = getAccountInfo({.accountScope = page._consumerAccount, .forCheckout = true, .isCurrent = isCurrent});
  }
  page._trialAccount = source;
  // Example: request A answered with data, so it is both tracked and last good. A resume then puts
  // B in `_trialAccount`, while A stays tracked and the stamp keeps its sequence. Had A failed or
  // still been pending, the two would differ and B would become the tracked source.
  if (resume && page._trackedAccountSource && page._lastGoodAccountSource &&
      *page._trackedAccountSource == *page._lastGoodAccountSource) {
    return source;
  }
  // The sequence makes two stamps differ even when the account revision is the same.
  page._accountSourceSequence += 1;
  const int expected = page._consumerAccount ? page._consumerAccount->expectedAccountRevision() : 0;
  page._accountSourceStamp = {expected, page._accountSourceSequence};
  page._trackedAccountSource = trackAccountInfo(page, source);
  return source;
}

AccountInfoFuture trackAccountInfo(SubscriptionPageState& page, AccountInfoFuture source) {
  std::weak_ptr<toolkit::ui::StateBase> weak = page.weak_from_this();
  source.onComplete([weak](const AccountInfoFuture& done) {
    // Neither a thrown error nor a failure answer touches the last good source, so the earlier one
    // stays. ignore() marks the error as dealt with.
    if (done.hasError()) {
      done.ignore();
      return;
    }
    if (!done.value().isSuccess()) return;
    // The page need not be shown any more: the record only tells a later check what was good.
    std::shared_ptr<toolkit::ui::StateBase> base = weak.lock();
    // If the page object is gone, base is null, the cast gives null too and nothing is recorded.
    auto* live = dynamic_cast<SubscriptionPageState*>(base.get());
    if (live != nullptr) live->_lastGoodAccountSource = done;
  });
  return source;
}

bool isGuestNopay(const SubscriptionPageState& page) {
  // A guest checkout needs the test drive's sign-in step, which the checkout context does not
  // carry yet: every checkout of this page is an account's.
  (void)page;
  return false;
}

AccountInfo guestNopayAccountInfo(const SubscriptionPageState& page) {
  // The test drive's home view is empty while its engine is off: the country is the page's.
  std::string country = text::asciiUpper(text::trim(page._checkoutCountry));
  // A code that is neither "RU" nor a known foreign one is blanked rather than passed on. " ru "
  // becomes "RU", which turns on both gateway flags below.
  if (country != "RU" && !isKnownForeignCountryCode(country)) country.clear();
  const bool gateway = country == "RU" || country == "IR";
  if (country.empty() && gateway) country = "RU";
  const bool ruSbpDefault = CheckoutOpenPolicy::instance().ruSbpV1Default().value_or(false);
  json::Json data = json::Json::object();
  for (const char* key : {"client_id", "email", "preferred_language", "registration_provider", "network_country",
                          "checkout_open_mode", "checkout_ab", "trial_ab", "local_currency", "vpn_status_design"}) {
    data[key] = "";
  }
  data["currency"] = "USD";
  data["total_credits"] = "0";
  data["store_billing_blocked"] = gateway;
  data["in_app_checkout"] = gateway;
  data["home_country"] = country;
  data["checkout_country"] = country;
  data["checkout_reason"] = gateway && country != "RU" && country != "IR" ? "current_storefront" : "";
  for (const char* key : {"trial_offer_window", "trial_at_checkout", "update_banner_enabled", "invite_banner_enabled",
                          "business_banner_enabled", "rire_connect_enabled", "rire_multi_route_x2_enabled"}) {
    data[key] = true;
  }
  data["review_prompt_eligible"] = false;
  data["speed_test_button_enabled"] = false;
  data["usd_rub_rate"] = 0;
  data["usd_local_rate"] = 0;
  data["ru_sbp_v1_default"] = ruSbpDefault;
  data["unavailable_methods"] = json::Json::array();
  data["unavailable_subscription_methods"] = json::Json::array();
  return AccountInfo::fromJson(data);
}

bool checkoutContextCurrent(const SubscriptionPageState& page, const AccountInfoFuture& info, int generation) {
  // The comparison is with `_trialAccount`, not the tracked source, so an attempt started with A
  // stops being current once a resume has stored B.
  return page._consumerCurrent() && page._trialPageAccountRevision == MyAPI::accountRevision().value() &&
         generation == page._checkoutContextGeneration && page._trialAccount && *page._trialAccount == info;
}

}  // namespace korvel::app
