/*
 * Opens the payment page and afterwards decides from the account's services and pending orders
 * whether the order was paid. openWebPayment takes a baseline of the services first, starts the
 * rescue timer where it applies, and then acts on the window's outcome. When an external browser
 * took the payment, it stores baseline, revision, invoice and a currency test on the page; the
 * 15-second follow-up and the return to the app both run checkPaymentReturn on that stored state.
 * Reads and windows take time, so the attempt is tested again after them, and a lapsed attempt
 * leaves the page alone.
 */
#include "app/pages/subscription/web_checkout/payment_return.h"

#include <algorithm>
#include <utility>

#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/rescue/rescue_offers.h"
#include "app/pages/subscription/web_checkout/page_launch.h"
#include "app/pages/subscription/web_checkout/purchase_success.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/checkout_open_policy.h"
#include "app/services/checkout/pending_orders_call.h"
#include "app/services/checkout/rescue/binding_rescue.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/store/ids/store_product_ids.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

namespace {

namespace ui = toolkit::ui;
using toolkit::async::Task;

const char* outcomeName(CheckoutOutcome outcome) {
  switch (outcome) {
    case CheckoutOutcome::success:
      return "success";
    case CheckoutOutcome::cancel:
      return "cancel";
    case CheckoutOutcome::closed:
      return "closed";
    case CheckoutOutcome::external:
      return "external";
    case CheckoutOutcome::failed:
      return "failed";
  }
  // Reached for a value outside the enum, which is reported as a failure.
  return "failed";
}

// Decides whether the 15-second rescue timer runs. The binding rescue has to be on offer first;
// then a recurring order, the one named method or a wallet's card-binding link is enough.
bool rescueWaitApplies(const SubscriptionPageState& page, std::string_view paymentUrl) {
  if (!bindingRescueOffered(page)) return false;
  if (page._lastOrderRecurring || page._lastOrderMethod == "payssion_sbp_ru") return true;
  const std::string contract = std::string(kWalletContractHost) + std::string(kWalletContractPath);
  return paymentUrl.find(contract) != std::string_view::npos;
}

// The timer is null when no rescue wait was started, and that case does nothing.
void dropTimer(SubscriptionPageState& page, const std::shared_ptr<toolkit::async::Timer>& timer) {
  if (!timer) return;
  timer->cancel();
  std::erase(page._rescueTimers, timer);
}

// Ends the attempt without a payment seen: busy off, the handoff offered.
void endWithoutProof(SubscriptionPageState& page, bool nothingActivated) {
  // The message and its stamp are cleared together, so no stamp is left behind for a text that is
  // gone.
  page.rebuild([&] {
    page._webBusy = false;
    if (nothingActivated) page._cryptomusPromptShown = true;
    page._orderHandoffShown = true;
    page._webMessage.reset();
    page._webMessageStamp.reset();
  });
}

// After the browser took the payment: the return check 15 s later.
Task<void> followUpAfterExternal(std::shared_ptr<SubscriptionPageState> page, CurrencyTest isCurrent) {
  {
    auto awaiting1 = rescueWait(*page, kPaymentReturnWait);
    co_await awaiting1;
  }
  // A busy page means that another attempt is running, and this follow-up must not disturb it.
  if (!page->mounted() || !isCurrent() || page->_webBusy) co_return;
  {
    auto awaiting2 = checkPaymentReturn(page, "closed");
    co_await awaiting2;
  }
}

// Reads the services within kServicesReadBound. A timeout, an exception, a failure and a success
// without data all become an empty optional, which callers must keep apart from a list that was
// read and has no services.
Task<std::optional<ActiveServiceList>> readServices(std::shared_ptr<SubscriptionPageState> page,
                                                    CurrencyTest isCurrent) {
  std::optional<ActiveServiceList> services;
  try {
    auto awaiting3 = toolkit::async::timeout(
        getActiveServices({.accountScope = page->_consumerAccount, .isCurrent = isCurrent}), kServicesReadBound);
    const DataOrFailure<ActiveServiceList> read = co_await awaiting3;
    if (read.isSuccess() && read.data()) services = *read.data();
  } catch (...) {
    services.reset();
  }
  co_return services;
}

// The fast-payment wait: fires while the payment page is still open.
Task<void> fastPaymentWaitFired(std::shared_ptr<SubscriptionPageState> page, std::set<std::string> fingerprints,
                                CurrencyTest isCurrent, std::shared_ptr<bool> windowOpen) {
  if (!page->mounted() || !isCurrent()) co_return;
  std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  // activatedSince gets this test along with the fingerprints. `windowOpen` is shared with
  // openWebPayment, which sets it to false as soon as the window has answered.
  const BindingRescue::StillCurrent stillOpen = [weak, isCurrent, windowOpen] {
    return SubscriptionPageState::mountedPage(weak) != nullptr && isCurrent() && *windowOpen;
  };
  // Once the page is gone the delay is a ready future, so whoever waits on it goes straight on.
  const BindingRescue::Wait wait = [weak](time::Duration delay) {
    std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak);
    return mounted ? rescueWait(*mounted, delay) : toolkit::async::makeReadyFuture();
  };
  auto awaiting4 = BindingRescue::activatedSince(std::move(fingerprints), stillOpen, wait);
  const bool activated = co_await awaiting4;
  // If the window closed during the check, openWebPayment handles the outcome and its offers
  // itself, and showing the rescue here would offer it twice.
  if (activated || !page->mounted() || !isCurrent() || !*windowOpen) co_return;
  page->rebuild([&] {
    // Busy goes off although the payment page is still open, so that the user can act on the
    // rescue.
    page->_webBusy = false;
    page->_bindingRescueShown = true;
  });
  AppActionEvents::send("ui_action", json::Json{{"action", "binding_rescue_shown"},
                                                {"reason", "sbp_wait_15s"},
                                                {"kind", page->_lastOrderMethod.value_or("")}});
}

// The account's pending orders; none when they could not be read.
Task<std::optional<std::vector<PendingOrder>>> readPendingOrders(std::shared_ptr<SubscriptionPageState> page) {
  std::optional<std::vector<PendingOrder>> pending;
  auto reading =
      getPendingOrders({.expectedAccountRevision = page->_trialPageAccountRevision, .lang = pageLanguageCode(*page)});
  const DataOrFailure<std::vector<PendingOrder>> read = co_await reading;
  // An empty list that was read is stored as an empty list, not as none. For invoiceLeftPending
  // the first means "the invoice is gone" and the second "nothing is known".
  if (read.isSuccess() && read.data()) pending = *read.data();
  co_return pending;
}

}  // namespace

// The cached list is preferred because it needs no waiting before the payment page opens; the read
// is the fallback when this account has none.
Task<ServicesAtOpening> servicesAtOpening(std::shared_ptr<SubscriptionPageState> page, CurrencyTest isCurrent) {
  std::shared_ptr<const ActiveServiceList> cached = ActiveServicesCacheService::instance().lastKnownForCurrentAccount();
  std::optional<ActiveServiceList> services;
  if (cached) {
    services = *cached;
  } else {
    {
      auto awaiting5 = readServices(page, isCurrent);
      services = co_await awaiting5;
    }
  }
  // The default value has `known` false, and with it neither paymentSeen nor orderPaidOnReturn can
  // be true.
  if (!services) co_return ServicesAtOpening{};
  co_return ServicesAtOpening{
      .fingerprints = serviceFingerprints(*services), .count = static_cast<int>(services->size()), .known = true};
}

// Looks for a fingerprint that the baseline lacks; one that disappeared is no sign of payment.
// With a baseline of {a, b}, the list {a} gives false and {a, c} gives true.
bool paymentSeen(const ServicesAtOpening& before, const ActiveServiceList& now) {
  if (!before.known) return false;
  for (const std::string& fingerprint : serviceFingerprints(now)) {
    if (!before.fingerprints.contains(fingerprint)) return true;
  }
  return false;
}

bool invoiceLeftPending(const std::optional<std::vector<PendingOrder>>& pending,
                        const std::optional<std::string>& invoiceId) {
  if (!pending || !invoiceId || invoiceId->empty()) return false;
  // none_of is true for an empty list, so a successful read without pending orders counts as the
  // invoice having left.
  return std::none_of(pending->begin(), pending->end(),
                      [&](const PendingOrder& order) { return order.invoiceId == *invoiceId; });
}

bool orderPaidOnReturn(bool invoiceGone, const ServicesAtOpening& before, const ActiveServiceList& now) {
  if (!invoiceGone || !before.known) return false;
  // The count catches an added service whose fingerprint equals a known one, which a set cannot
  // tell apart. A baseline count of 2 and a list of 3 is enough even when no fingerprint is new.
  return paymentSeen(before, now) || static_cast<int>(now.size()) > before.count;
}

bool isCryptomusPayment(std::string_view method, std::string_view paymentUrl) {
  // The method has to match exactly, while the URL is lowercased before the search.
  return method == "cryptomus" || text::asciiLower(paymentUrl).find("cryptomus") != std::string::npos;
}

// Six months without a subscription end in "purchase.6months", and one month with a subscription
// in "subscription.month".
std::string storeProductId(int months, bool subscribe) {
  return std::string(kStoreProductPrefix) + (subscribe ? "subscription" : "purchase") + "." +
         (months == 1 ? std::string("month") : std::to_string(months) + "months");
}

std::string checkoutOpenedProductId(const SubscriptionPageState& page, const Pricing& plan, bool subscribe) {
  const int months = pricingMonths(plan);
  // A shared plan of another length, such as 24 months, has no shared store id here and falls
  // through to storeProductId.
  const bool storeTerm = months == 1 || months == 3 || months == 6 || months == 12;
  if (page._sharedTier && storeTerm) {
    return subscribe ? sharedSubscriptionProductId(months) : sharedVpnStoreProductId(months);
  }
  return storeProductId(months, subscribe);
}

void recordCheckoutOpened(const SubscriptionPageState& page, std::string_view route, const Pricing& plan,
                          bool subscribe, std::optional<std::string> provider, bool trial) {
  json::Json props = json::Json::object();
  props["placement"] = "checkout";
  props["method"] = std::string(route);
  // A missing provider is sent as an explicit null, whereas "trial" further down is left out when
  // false.
  props["provider"] = provider ? json::Json(*provider) : json::Json(nullptr);
  props["product_id"] = checkoutOpenedProductId(page, plan, subscribe);
  props["pricing_id"] = plan.pricingId;
  props["vpn_tier"] = page._sharedTier ? "shared" : "personal";
  props["term_months"] = pricingMonths(plan);
  props["subscribe"] = subscribe;
  if (trial) props["trial"] = true;
  // These are written last, so a property with the same name as one above replaces it.
  for (const auto& [key, value] : CheckoutOpenPolicy::instance().abProps()) props[key] = value;
  TrialOfferAnalytics::recordEvent("checkout_opened", props).ignore();
}

// Decides whether the crypto payment went through and, on the way, updates the pending order shown
// on the page.
Task<bool> verifyCryptomusCheckoutReturn(std::shared_ptr<SubscriptionPageState> page, ServicesAtOpening before,
                                         std::optional<std::string> invoiceId, CheckoutOutcome outcome,
                                         CurrencyTest isCurrent) {
  auto awaiting6 = getActiveServices({.accountScope = page->_consumerAccount, .isCurrent = isCurrent});
  const DataOrFailure<ActiveServiceList> services = co_await awaiting6;
  std::optional<std::vector<PendingOrder>> pending;
  // For a lapsed attempt this read is skipped. `pending` then stays empty and cannot prove that
  // the invoice is gone.
  if (page->mounted() && isCurrent()) {
    auto awaiting7 =
        getPendingOrders({.expectedAccountRevision = page->_trialPageAccountRevision, .lang = pageLanguageCode(*page)});
    const DataOrFailure<std::vector<PendingOrder>> read = co_await awaiting7;
    if (read.isSuccess() && read.data()) pending = *read.data();
  }
  bool stillPending = false;
  if (page->mounted() && isCurrent() && pending) {
    std::optional<PendingOrder> matched;
    if (invoiceId && !invoiceId->empty()) {
      for (const PendingOrder& order : *pending) {
        if (order.invoiceId == *invoiceId) matched = order;
      }
    }
    stillPending = matched.has_value();
    // An order stored earlier is cleared too when the invoice is no longer in the list.
    page->rebuild([&] { page->_cryptomusPendingOrder = matched; });
  }
  // A changed service list proves the payment only together with the order's own invoice
  // having left the pending orders: the baseline may be an older cached list, and another
  // service may have been renewed meanwhile. Without a baseline the pending orders decide.
  const bool invoiceGone = invoiceLeftPending(pending, invoiceId);
  // With both a fresh list and a baseline, orderPaidOnReturn alone decides, and even a "success"
  // answer from the window does not override it.
  if (services.isSuccess() && services.data() && before.known) {
    const ActiveServiceList& list = *services.data();
    // The fresh list is saved whatever the verdict, since it is newer than the cached one.
    ActiveServicesCacheService::instance().save(list).ignore();
    if (!page->mounted() || !isCurrent()) co_return false;
    if (orderPaidOnReturn(invoiceGone, before, list)) {
      page->rebuild([&] { page->_cryptomusPendingOrder.reset(); });
      co_return true;
    }
    co_return false;
  }
  if (stillPending) co_return false;
  // Used when the services or the baseline are missing. A "success" answer with the invoice absent
  // from a list that was read gives true; a closed window, or pending orders that could not be
  // read, give false.
  co_return outcome == CheckoutOutcome::success && pending.has_value();
}

Task<void> refreshPendingOrdersAfterCryptomus(std::shared_ptr<SubscriptionPageState> page,
                                              std::optional<std::string> invoiceId, CurrencyTest isCurrent) {
  auto awaiting8 =
      getPendingOrders({.expectedAccountRevision = page->_trialPageAccountRevision, .lang = pageLanguageCode(*page)});
  const DataOrFailure<std::vector<PendingOrder>> read = co_await awaiting8;
  // A failed read keeps the pending order the page already has. A successful read replaces it,
  // with none if the invoice is not listed.
  if (!page->mounted() || !isCurrent() || !read.isSuccess() || !read.data()) co_return;
  std::optional<PendingOrder> matched;
  if (invoiceId && !invoiceId->empty()) {
    for (const PendingOrder& order : *read.data()) {
      if (order.invoiceId == *invoiceId) {
        matched = order;
        break;
      }
    }
  }
  page->rebuild([&] { page->_cryptomusPendingOrder = matched; });
}

// Runs one payment from the baseline to the end of the attempt, or to the armed return check. The
// caller has set the order's method and recurring flag on the page before this, since they select
// the crypto and rescue branches.
Task<void> openWebPayment(std::shared_ptr<SubscriptionPageState> page, std::string paymentUrl,
                          std::optional<std::string> inviteTrigger, int revision, CurrencyTest isCurrent,
                          std::optional<std::string> invoiceId) {
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  // The baseline has to exist before the page opens. Taken later, it could already contain the
  // service just paid for, and paymentSeen would find nothing new.
  auto awaiting9 = servicesAtOpening(page, isCurrent);
  const ServicesAtOpening opening = co_await awaiting9;
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  const bool cryptomus = isCryptomusPayment(page->_lastOrderMethod.value_or(""), paymentUrl);
  const bool rescueWait = rescueWaitApplies(*page, paymentUrl);

  // Shared because the timer's task may still be running when this coroutine has finished.
  auto windowOpen = std::make_shared<bool>(true);
  std::shared_ptr<toolkit::async::Timer> timer;
  if (rescueWait) {
    std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
    // The callback has to find its own timer in the page's list, but the timer does not exist yet
    // while the callback is being built, so the slot is filled afterwards. It is weak so that the
    // timer does not own itself through its callback.
    auto slot = std::make_shared<std::weak_ptr<toolkit::async::Timer>>();
    timer = std::make_shared<toolkit::async::Timer>(
        kPaymentReturnWait, [weak, slot, fingerprints = opening.fingerprints, isCurrent, windowOpen] {
          std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak);
          if (!mounted) return;
          // The fired timer leaves the page's list before the rescue check starts.
          if (std::shared_ptr<toolkit::async::Timer> fired = slot->lock()) std::erase(mounted->_rescueTimers, fired);
          fastPaymentWaitFired(mounted, fingerprints, isCurrent, windowOpen).ignore();
        });
    *slot = timer;
    page->_rescueTimers.push_back(timer);
  }

  // An external browser answers at once, a window when it closes. The timer therefore fires in the
  // case of a window that stays open for 15 seconds.
  auto awaiting10 = CheckoutWindow::openPayment(paymentUrl, "purchase", {.title = MyAPI::tr("checkout_window_title")});
  CheckoutOutcome outcome = co_await awaiting10;
  // An accepted link that the browser did not take (no browser opener, refused by the
  // desktop) goes through the page's launch chain: the platform's other handler, then the
  // alert that shows the link to copy.
  const bool launcherFailed = outcome == CheckoutOutcome::failed && !paymentUrlRefusal(paymentUrl);
  if (launcherFailed && guardWebCheckout(*page, isCurrent, revision)) {
    auto relaunching = launchReporting(page, paymentUrl);
    // From here on the attempt is treated as if the browser had taken the link the first time,
    // including the return check.
    if (co_await relaunching) outcome = CheckoutOutcome::external;
  }
  *windowOpen = false;
  // Comes after the flag is cleared: the flag stops a rescue check already under way, and this
  // stops a timer that has not fired yet.
  dropTimer(*page, timer);

  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  // Recorded after the relaunch, so a link that the launch chain opened counts as "external" and
  // not as "failed".
  ClientDiagnostics::recordEvent("checkout_attempt_result", json::Json{{"kind", outcomeName(outcome)},
                                                                       {"ok", outcome != CheckoutOutcome::failed}});
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;

  switch (outcome) {
    case CheckoutOutcome::failed: {
      // The refusal's own text when the URL was refused; else no handler opened the page and
      // the launch alert offers the link to copy.
      page->rebuild([&] {
        page->_webBusy = false;
        page->_orderHandoffShown = true;
        setWebMessage(*page, launcherFailed ? std::string(kBrowserUnavailableKey) : checkoutFailureText(paymentUrl),
                      revision);
      });
      // The offers follow the rebuild that ended the busy state and set the message.
      offerBindingRescue(*page, "failed");
      offerNopayPairDownsellRescue(*page, "failed");
      co_return;
    }
    // The services are refreshed before the overlay. A crypto payment must also be verified
    // against the pending orders, and without proof it ends with the prompt and the handoff
    // instead of the overlay.
    case CheckoutOutcome::success: {
      {
        auto awaiting11 = ActiveServicesCacheService::instance().requestRefresh(
            {.accountScope = page->_consumerAccount, .isCurrent = isCurrent});
        co_await awaiting11;
      }
      if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
      if (cryptomus) {
        auto awaiting12 = verifyCryptomusCheckoutReturn(page, opening, invoiceId, outcome, isCurrent);
        const bool verified = co_await awaiting12;
        if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
        if (!verified) {
          endWithoutProof(*page, true);
          co_return;
        }
      }
      page->rebuild([&] { page->_webBusy = false; });
      {
        auto awaiting13 = showPurchaseSuccessAndGoHome(page, revision, isCurrent, inviteTrigger);
        co_await awaiting13;
      }
      co_return;
    }
    // For the crypto gateway the pending orders are read again, so the page knows whether the
    // unpaid order is still there. Other payments get a plain notice, not an error, and the rescue
    // offers.
    case CheckoutOutcome::cancel: {
      if (cryptomus) {
        {
          auto awaiting14 = refreshPendingOrdersAfterCryptomus(page, invoiceId, isCurrent);
          co_await awaiting14;
        }
        if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
        endWithoutProof(*page, true);
        co_return;
      }
      page->rebuild([&] {
        page->_webBusy = false;
        page->_orderHandoffShown = true;
        setWebMessage(*page, "checkout_cancelled", revision, {.error = false});
      });
      offerBindingRescue(*page, "cancel");
      offerNopayPairDownsellRescue(*page, "cancel");
      co_return;
    }
    // Neither answer tells whether the user paid, so both go on to the service refresh below.
    case CheckoutOutcome::closed:
    case CheckoutOutcome::external:
      break;
  }

  {
    auto awaiting15 = ActiveServicesCacheService::instance().requestRefresh(
        {.accountScope = page->_consumerAccount, .isCurrent = isCurrent});
    co_await awaiting15;
  }
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  // An external crypto payment is not verified here, because the browser has just opened and the
  // user has had no time to pay. It goes on to the return check.
  if (cryptomus && outcome == CheckoutOutcome::closed) {
    auto awaiting16 = verifyCryptomusCheckoutReturn(page, opening, invoiceId, outcome, isCurrent);
    const bool verified = co_await awaiting16;
    if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
    if (verified) {
      page->rebuild([&] { page->_webBusy = false; });
      {
        auto awaiting17 = showPurchaseSuccessAndGoHome(page, revision, isCurrent, inviteTrigger);
        co_await awaiting17;
      }
    } else {
      endWithoutProof(*page, true);
    }
    co_return;
  }
  page->rebuild([&] {
    page->_webBusy = false;
    page->_orderHandoffShown = true;
    setWebMessage(*page, "checkout_pending", revision, {.error = false, .info = true});
  });
  // A closed window means the user is already back, so the rescue check runs now and no later
  // return check is armed.
  if (outcome == CheckoutOutcome::closed) {
    if (bindingRescueOffered(*page) || nopayPairDownsellAvailable(*page)) {
      {
        auto awaiting18 = rescueIfNothingActivated(page, opening.fingerprints, isCurrent);
        co_await awaiting18;
      }
    }
    co_return;
  }
  // The browser has the payment: the page looks for the new service 15 s later and whenever the
  // user comes back to the app, until it appears or another attempt begins. The rescue offers
  // come once, with the first check, where the rescue wait or the pair downsell applies.
  if (!opening.known) co_return;
  // This flag governs just the one-time rescue offers. The return check itself is armed by the
  // fields below, even where no rescue applies.
  page->_awaitingPaymentReturn = rescueWait || nopayPairDownsellAvailable(*page);
  // checkPaymentReturn needs the baseline, the revision and the test together and does nothing if
  // one is missing. No wait stands between these assignments.
  page->_servicesBeforePayment = opening.fingerprints;
  page->_paymentReturnRevision = revision;
  // The return outlives the checkout context of the attempt (a return to the app refreshes
  // it): it holds while the page is current and no other attempt has begun.
  std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  // The page stores this test, so it holds the page weakly; a shared pointer would make the page
  // keep itself alive. The purchase token is copied now, and a later attempt with a new token
  // makes the test false.
  const CurrencyTest sameAttempt = [weak, token = page->_purchaseToken] {
    std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak);
    return mounted != nullptr && mounted->_consumerCurrent() && mounted->_purchaseToken == token;
  };
  page->_paymentReturnTest = sameAttempt;
  page->_paymentReturnInvite = inviteTrigger;
  page->_paymentReturnInvoiceId = invoiceId;
  // Not awaited, so the attempt ends here instead of lasting another 15 seconds.
  followUpAfterExternal(page, sameAttempt).ignore();
}

// Compares the account with the stored baseline once, then either finishes the purchase or leaves
// the check armed for the next return.
Task<void> checkPaymentReturn(std::shared_ptr<SubscriptionPageState> page, std::string trigger) {
  // The checking flag keeps a return to the app from starting a second check while the follow-up
  // is still reading.
  if (page->_paymentReturnChecking || !page->_servicesBeforePayment || !page->_paymentReturnRevision ||
      !page->_paymentReturnTest) {
    co_return;
  }
  // The stored values are copied before the first wait, because a new attempt may replace them on
  // the page meanwhile.
  const int revision = *page->_paymentReturnRevision;
  const CurrencyTest isCurrent = page->_paymentReturnTest;
  const ServicesAtOpening before{.fingerprints = *page->_servicesBeforePayment,
                                 .count = static_cast<int>(page->_servicesBeforePayment->size()),
                                 .known = true};
  const std::optional<std::string> invite = page->_paymentReturnInvite;
  const std::optional<std::string> invoiceId = page->_paymentReturnInvoiceId;
  page->_paymentReturnChecking = true;
  auto awaiting19 = readServices(page, isCurrent);
  const std::optional<ActiveServiceList> services = co_await awaiting19;
  // A new or extended service is a payment only when it is this order's: its invoice has left
  // the pending orders. The baseline may be an older cached list, and another service may have
  // been renewed meanwhile.
  bool invoiceGone = false;
  // The pending orders are read when the services show a change. Without one, invoiceGone stays
  // false and the order counts as not yet paid.
  if (services && paymentSeen(before, *services) && page->mounted() && isCurrent()) {
    auto readingPending = readPendingOrders(page);
    const std::optional<std::vector<PendingOrder>> pending = co_await readingPending;
    invoiceGone = invoiceLeftPending(pending, invoiceId);
  }
  // Cleared before the returns below, otherwise later checks would stop at the first test.
  page->_paymentReturnChecking = false;
  // If another attempt became busy during the reads, this result is dropped and the page is left
  // to that attempt.
  if (!page->mounted() || !isCurrent() || page->_webBusy || !page->_paymentReturnTest) co_return;
  if (services && orderPaidOnReturn(invoiceGone, before, *services)) {
    page->_awaitingPaymentReturn = false;
    // Disarms the check before the waits below, so a return to the app during the refresh or the
    // overlay cannot end the purchase a second time. The local copy of the test remains usable.
    page->_paymentReturnTest = nullptr;
    ActiveServicesCacheService::instance().save(*services).ignore();
    ClientDiagnostics::recordEvent("checkout_attempt_result", json::Json{{"kind", "paid_on_return"}, {"ok", true}});
    {
      auto awaiting20 = ActiveServicesCacheService::instance().requestRefresh(
          {.accountScope = page->_consumerAccount, .isCurrent = isCurrent});
      co_await awaiting20;
    }
    {
      auto awaiting21 = showPurchaseSuccessAndGoHome(page, revision, isCurrent, invite);
      co_await awaiting21;
    }
    co_return;
  }
  // Switched off before the wait, so the offers come with the first unproven check and not again.
  // The baseline and the test stay, and the next return to the app checks again.
  if (page->_awaitingPaymentReturn) {
    page->_awaitingPaymentReturn = false;
    {
      auto awaiting22 = rescueIfNothingActivated(page, before.fingerprints, isCurrent, trigger);
      co_await awaiting22;
    }
  }
}

void onPaymentReturnResumed(SubscriptionPageState& page) {
  if (!page.mounted()) return;
  // A changed account revision means the stored baseline belongs to an earlier account state, so
  // comparing against it would prove nothing.
  if (!page._paymentReturnTest || !page._servicesBeforePayment || page._webBusy ||
      page._trialPageAccountRevision != MyAPI::accountRevision().value()) {
    return;
  }
  // The task receives a shared pointer, which keeps the page object alive until the check has
  // finished.
  checkPaymentReturn(page.self(), "resume").ignore();
}

}  // namespace korvel::app
