// The renewal page's load and what it notices once applied.

#include "app/pages/service_renewal/load/renewal_load.h"

#include <algorithm>
#include <utility>

#include "app/features/referral_prompts/after_payment/invite_after_payment.h"
#include "app/pages/service_renewal/watch/payment_watch.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/referral/referral_calls.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/utils/dates/service_dates.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace {

// The load's own test: the page current, this load the newest, the caller's test not false.
CurrencyTest loadTest(const std::shared_ptr<ServiceRenewalState>& page, RenewalToken token, CurrencyTest callerCurrent) {
  // The test holds the page weakly, so calls that keep it do not keep the page alive. If load A is
  // waiting when load B stores its token, A's test turns false and A ends without applying
  // anything.
  std::weak_ptr<toolkit::ui::StateBase> weak = page->weak_from_this();
  return [weak, token = std::move(token), callerCurrent = std::move(callerCurrent)] {
    std::shared_ptr<ServiceRenewalState> state = ServiceRenewalState::mountedPage(weak);
    return state != nullptr && state->_consumerCurrent() && state->_loadToken == token &&
           (!callerCurrent || callerCurrent());
  };
}

// The paid-until text moved to a later date-time (any date after an unreadable earlier one).
bool paidUntilMovedLater(const std::string& before, const std::string& now) {
  // Equal texts return before any parsing, and an unreadable new date never counts as a renewal.
  // With both readable, 10 May to 10 June gives true and 10 June to 10 May gives false.
  if (now == before) return false;
  const std::optional<time::MicroTime> next = parseServiceDate(now);
  if (!next) return false;
  const std::optional<time::MicroTime> previous = parseServiceDate(before);
  return !previous || *next > *previous;
}

bool offered(const std::vector<CheckoutMethod>& methods, const std::string& id) {
  return std::any_of(methods.begin(), methods.end(), [&](const CheckoutMethod& m) { return m.id == id; });
}

// Runs inside one rebuild and does not suspend. The order matters: the access verdict and info are
// stored first, because the choice of method and promo code below reads them, and the payment
// outcome is judged last.
void apply(ServiceRenewalState& page, const DataOrFailure<ServiceRenewalInfo>& info, const GatewayCheckoutVerdict& access,
           const std::optional<DataOrFailure<ReferralSummary>>& summary, const std::optional<std::string>& pendingCode) {
  page._loading = false;
  page._gatewayAllowed = access.allowed;
  page._checkoutCountry = access.checkoutCountry;
  // The balance and the linked code are used only if the account revision is still the one the
  // page holds; otherwise the balance becomes 0.
  const bool revisionHolds = page._accountRevision() == MyAPI::accountRevision().value();
  page._referralBalance = summary && summary->isSuccess() && summary->data()->canSpend && revisionHolds
                              ? summary->data()->balance
                              : 0;
  // The previous _info is kept on failure, so a failed reload does not take away options loaded
  // earlier.
  if (!info.isSuccess()) {
    page._error = page.text("renewal_load_error");
    return;
  }
  // A successful load takes back the load error it showed; an order's failure that the load
  // follows (an unknown outcome, a payment page that did not open) stays shown.
  if (page._error == page.text("renewal_load_error")) page._error.reset();
  page._info = *info.data();
  const ServiceRenewalInfo& loaded = *page._info;

  // Applies only while nothing is selected, so a reload does not override a choice. With options
  // of 1, 6 and 12 months and 6 preferred, the second is taken; without a match the selection
  // stays unset.
  if (!page._selectedPricingId && page.props().preferredTermMonths) {
    for (const RenewalOption& option : loaded.options) {
      if (option.months() == *page.props().preferredTermMonths) {
        page._selectedPricingId = option.pricingId;
        break;
      }
    }
  }
  const bool payHere = page._effectiveAction() == "pay" && page._gatewayAllowed;
  // A full page starts with no method, so the first load that can pay here picks the first one
  // offered. Later loads keep the choice while it is still offered.
  if (page.props().fullPage && payHere) {
    const std::vector<CheckoutMethod> methods = page._methods();
    if (!methods.empty() && (page._method.empty() || !offered(methods, page._method))) page._method = methods.front().id;
  }
  // A code already in the field wins over the linked one. Storing _linkedPromo as well makes this
  // happen once, even if the user later empties the field.
  if (payHere && loaded.canPay && revisionHolds && !page._promoDropped && page._linkedPromo.empty() &&
      page._promoCode.empty()) {
    if (const std::optional<std::string> code = PromoLinks::normalize(pendingCode)) {
      page._linkedPromo = *code;
      page._promoCode = *code;
    }
  }
  // A subscription is recognised by its renewal action, not by the date. It sets _subscribed and
  // not _renewed, so it does not by itself start the cache refresh and invite in _load.
  if (page._subscribing && page._awaitingPayment && loaded.renewalAction == "gateway") {
    page._subscribed = true;
    page._subscribeMode = false;
    page._subscribing = false;
    page._awaitingPayment = false;
    return;
  }
  // Needs the paid-until text recorded before the order; without it, no renewal is noticed.
  if (page._awaitingPayment && !page._subscribing && page._paidUntilBefore &&
      paidUntilMovedLater(*page._paidUntilBefore, loaded.paidUntil)) {
    page._renewed = true;
    page._awaitingPayment = false;
  }
}

}  // namespace

toolkit::async::Task<void> _load(std::shared_ptr<ServiceRenewalState> page, RenewalLoadOptions options) {
  const RenewalToken token = newRenewalToken();
  page->_loadToken = token;
  // _busy is lowered here because an action whose token was replaced returns at its own test
  // without lowering it.
  if (options.replaceActions) {
    page->_busy = false;
    page->_actionToken.reset();
    page->_watchToken.reset();
    stopPaymentWatch(*page);
  }
  const CurrencyTest current = loadTest(page, token, std::move(options.callerCurrent));
  if (!current()) co_return;

  const AccountRequestScope scope = *page->_consumerAccount;
  toolkit::async::Task<DataOrFailure<ReferralSummary>> referral =
      getReferralSummary({.accountScope = scope, .isCurrent = current});
  toolkit::async::Future<GatewayCheckoutVerdict> access = GatewayCheckoutAccess::context();
  std::optional<toolkit::async::Task<std::optional<std::string>>> linked;
  // Asked for only while a linked code could still be used, matching the conditions in apply.
  if (!page->_promoDropped && page->_linkedPromo.empty()) linked = PromoLinks::pending();
  // A load dropped half-way leaves these unread; their failures are read where awaited.
  referral.ignore();
  access.ignore();
  if (linked) linked->ignore();

  toolkit::async::Task<DataOrFailure<ServiceRenewalInfo>> asking =
      getServiceRenewalInfo({.serviceId = page->props().serviceId, .accountScope = scope, .isCurrent = current});
  // Awaited first, as a superseded account ends the load with nothing applied. An ordinary failure
  // goes on, so that apply can show the load error.
  const DataOrFailure<ServiceRenewalInfo> info = co_await asking;
  if (!current() || info.code() == std::optional<std::string>("account_superseded")) co_return;
  // If the access call throws, the default verdict is applied and the load still completes. The
  // referral and link calls are treated likewise: a missing summary gives a balance of 0, a
  // missing code fills nothing.
  GatewayCheckoutVerdict verdict;
  try {
    verdict = co_await access;
  } catch (const std::exception& error) {
    log::warning("RENEWAL", "checkout access unreadable: " + std::string(error.what()));
  }
  if (!current()) co_return;
  std::optional<DataOrFailure<ReferralSummary>> summary;
  try {
    summary = co_await referral;
  } catch (const std::exception& error) {
    log::warning("RENEWAL", "referral summary unreadable: " + std::string(error.what()));
  }
  if (!current()) co_return;
  std::optional<std::string> pendingCode;
  if (linked) {
    try {
      pendingCode = co_await *linked;
    } catch (const std::exception& error) {
      log::warning("RENEWAL", "linked promo unreadable: " + std::string(error.what()));
    }
    if (!current()) co_return;
  }

  // No suspension lies between the last currency test and this change, so a stale load cannot slip
  // in.
  page->rebuild([&] { apply(*page, info, verdict, summary, pendingCode); });

  if (page->_renewed && page->_validPromo()) PromoLinks::clear().ignore();
  if (page->_renewed) {
    toolkit::async::Future<void> refreshing =
        ActiveServicesCacheService::instance().requestRefresh({.accountScope = scope, .isCurrent = current});
    // Awaited so that the invite below comes after the refresh, which leaves time for the page to
    // be replaced; hence another test.
    co_await refreshing;
    if (!current()) co_return;
  }
  if (page->_renewed && page->_inviteTrigger && page->mounted()) {
    // The trigger is taken so that the invite-a-friend offer comes at most once.
    const std::string trigger = *std::exchange(page->_inviteTrigger, std::nullopt);
    log::info("RENEWAL", "renewal seen; invite trigger " + trigger);
    // An unknown trigger shows no offer, yet it has been used up all the same.
    if (const std::optional<InviteTrigger> kind = inviteTriggerFromWire(trigger)) {
      InviteAfterPayment::instance()
          .afterPayment(*kind, InviteAfterPayment::rootNavigatorOf(page->context()))
          .ignore();
    }
  }
  // A renewed service in another status keeps its watch, so later loads can still see it become
  // active.
  if (page->_renewed && page->_info && page->_info->status == "active") stopPaymentWatch(*page);
  // The timer check keeps repeated loads, including the watch's own, from starting a second watch
  // while the service is being restored.
  if (page->_info && page->_info->renewalAction == "restoring" && !page->_watchTimer) _watchPayment(*page);
}

toolkit::async::Task<void> paymentNotCompleted(std::shared_ptr<ServiceRenewalState> page) {
  // The reload comes before the flag is cleared, because apply notices a renewal only while
  // _awaitingPayment is set. A payment that did arrive is thus still found.
  toolkit::async::Task<void> reload = _load(page, {.replaceActions = true});
  co_await reload;
  if (!page->mounted() || page->_renewed) co_return;
  page->rebuild([&] { page->_awaitingPayment = false; });
}

}  // namespace korvel::app
