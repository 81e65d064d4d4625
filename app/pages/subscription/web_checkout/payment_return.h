#pragma once

// The payment page and the return from it. An order with a payment URL opens the gateway's
// page through CheckoutWindow (on this platform the external browser, which answers at once:
// "external" when launched, "failed" when the URL is refused or the launch failed). A launch
// that failed goes on through the page's launch chain (page_launch.h), whose alert shows the
// link to copy when nothing opened it; the message then says the browser could not be opened
// (kBrowserUnavailableKey). Before it
// opens, the fingerprints of the account's active services are taken; a payment counts as
// done when the order's own invoice has left the pending orders and a service appears or
// changes against them (or, for the crypto gateway's "success" answer without a services
// read, when its invoice left the pending orders). With the rescue wait a 15-second timer offers the
// binding rescue while the window is still open; an "external" answer arms the check on the
// app's return to the foreground and a 15-second follow-up.
//
//   co_await openWebPayment(page, url, "gateway", revision, isCurrent, invoiceId);
//   onPaymentReturnResumed(page);   // from didChangeAppLifecycleState(resumed)

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/vpn_package_model.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/checkout/pending_order.h"
#include "app/services/checkout/window/checkout_window.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The fast-payment wait before the binding rescue is offered, and the follow-up after an
// "external" answer.
inline constexpr std::chrono::seconds kPaymentReturnWait{15};
// The host and path of a wallet's card-binding page (a rescue-wait payment).
inline constexpr std::string_view kWalletContractHost = "yoomoney.ru";
inline constexpr std::string_view kWalletContractPath = "/checkout/payment-methods/v1/contract";

// The message when no handler opened an accepted payment link.
inline constexpr const char* kBrowserUnavailableKey = "checkout_browser_unavailable";

// How long the return check and the baseline read wait for the account's services.
inline constexpr std::chrono::seconds kServicesReadBound{8};

// The fingerprints of the account's active services before the payment page opens and their
// number: the list cached for the current account, else a fresh read. `known` is false when
// neither gave a list (another account's cached list is no baseline): then no return can
// prove a payment by a new service.
struct ServicesAtOpening {
  std::set<std::string> fingerprints;
  int count = 0;
  bool known = false;
};
toolkit::async::Task<ServicesAtOpening> servicesAtOpening(std::shared_ptr<SubscriptionPageState> page,
                                                          CurrencyTest isCurrent);
// Whether `now` holds a service that is not among the baseline's (a new or extended one).
bool paymentSeen(const ServicesAtOpening& before, const ActiveServiceList& now);
// Whether the order of `invoiceId` is no longer among the pending orders that were read (never
// when they could not be read or the invoice id is none or empty).
bool invoiceLeftPending(const std::optional<std::vector<PendingOrder>>& pending,
                        const std::optional<std::string>& invoiceId);
// The return shows the order paid: its invoice has left the pending orders and the services
// hold a new or extended service, or more services, against a known baseline. A changed list
// alone proves nothing: the baseline may be an older cached list, and another service of the
// account may have been renewed meanwhile.
bool orderPaidOnReturn(bool invoiceGone, const ServicesAtOpening& before, const ActiveServiceList& now);

// "cryptomus" as the attempt's method, or in the URL in any letter case.
bool isCryptomusPayment(std::string_view method, std::string_view paymentUrl);

toolkit::async::Task<void> openWebPayment(std::shared_ptr<SubscriptionPageState> page, std::string paymentUrl,
                                          std::optional<std::string> inviteTrigger, int revision,
                                          CurrencyTest isCurrent, std::optional<std::string> invoiceId);

// "app.korvelvpn." + "subscription" or "purchase" + "." + "month" or "<n>months".
std::string storeProductId(int months, bool subscribe);

// The product id "checkout_opened" reports for the plan (the shared store ids for a shared
// 1, 3, 6 or 12 month plan, else storeProductId).
std::string checkoutOpenedProductId(const SubscriptionPageState& page, const Pricing& plan, bool subscribe);

// Records "checkout_opened" for a checkout that goes to the payment page.
void recordCheckoutOpened(const SubscriptionPageState& page, std::string_view route, const Pricing& plan,
                          bool subscribe, std::optional<std::string> provider, bool trial = false);

// Whether the crypto gateway's return shows the payment: with the services read, the order
// paid as orderPaidOnReturn tells; without them, the invoice gone from the pending orders after
// a "success" answer.
toolkit::async::Task<bool> verifyCryptomusCheckoutReturn(std::shared_ptr<SubscriptionPageState> page,
                                                         ServicesAtOpening before, std::optional<std::string> invoiceId,
                                                         CheckoutOutcome outcome, CurrencyTest isCurrent);
toolkit::async::Task<void> refreshPendingOrdersAfterCryptomus(std::shared_ptr<SubscriptionPageState> page,
                                                              std::optional<std::string> invoiceId,
                                                              CurrencyTest isCurrent);

// The return to the foreground (A calls it from didChangeAppLifecycleState on resume): with a
// payment handed to the browser, no attempt busy and the page's account unchanged, the return
// check runs (trigger "resume").
void onPaymentReturnResumed(SubscriptionPageState& page);

// The return check of a payment handed to the browser: one read of the account's services
// (and, when one is new or extended, of the pending orders); the order paid (orderPaidOnReturn)
// ends the purchase with the success overlay; otherwise, the first
// time, the rescue cases get their offers (the trigger names why the check ran), and the check
// stays armed for the next return to the app until another attempt begins.
toolkit::async::Task<void> checkPaymentReturn(std::shared_ptr<SubscriptionPageState> page, std::string trigger);

}  // namespace korvel::app
