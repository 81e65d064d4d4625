#include "app/pages/subscription/store/page_store.h"

#include <chrono>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/localization/website_locale_prefix.h"
#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/rescue/checkout_account.h"
#include "app/pages/subscription/rescue/store_fallback.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/page_launch.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/store/store_unavailable_sheet.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

int currentRevision() { return MyAPI::accountRevision().value(); }

constexpr const char* kTag = "subscription";

// The failure the store reports for a purchase it accepted whose activation is pending.
constexpr const char* kStoreActivationPending = "store_activation_pending";

// How long a refusal waits for the analytics queue to reach the backend.
constexpr std::chrono::seconds kRefusalFlushBound{6};

// Whether the checkout's account may pay through a gateway; false without its account info.
Task<bool> checkoutGatewayAllowed(std::shared_ptr<SubscriptionPageState> page) {
  try {
    const DataOrFailure<AccountInfo> info = co_await trialAccount(*page);
    co_return info.isSuccess() && info.data() && info.data()->allowsGatewayCheckout();
  } catch (const std::exception& error) {
    log::debug(kTag, std::string("no checkout account info after a store refusal: ") + error.what());
  }
  co_return false;
}

}  // namespace

bool autoRenewalLocked(const SubscriptionPageState& page) {
  if (page._sharedTier) return sharedAutoRenewalLocked(page);
  return page._storeSubscriptionBought && !page._upgradeFromQuantity;
}

bool sharedStoreUpgrading(const SubscriptionPageState& page) {
  return page._sharedTier && page._webRoute == false && page._storeSubscription && sharedUpgradeFrom(page).has_value();
}

bool isAndroidSubscriptionUpgrade(const SubscriptionPageState& page) {
  (void)sharedStoreUpgrading(page);
  return false;
}

void setStoreError(SubscriptionPageState& page, std::optional<std::string> text, int revision, bool info) {
  page._storeErrorIsInfo = info;
  if (!text) {
    page._storeError.reset();
    page._storeErrorStamp.reset();
    return;
  }
  page._storeError = std::move(text);
  page._storeErrorStamp = NoticeStamp{.revision = revision, .serial = ++page._noticeSerial};
}

void onStorePurchaseFailure(SubscriptionPageState& page, const std::string& message, const std::string& attemptId,
                            CurrencyTest isCurrent, std::optional<int> noticeRevision) {
  // The store took the payment and its activation is still pending: an information, not an error.
  const bool pending = MyPurch::failureMarker() == std::optional<std::string>(kStoreActivationPending);
  const bool current = !isCurrent || isCurrent();
  if (current) getProducts(page);
  if (pending) {
    ClientDiagnostics::recordEvent("checkout_attempt_pending", json::Json{{"attempt_id", attemptId},
                                                                          {"reason", kStoreActivationPending},
                                                                          {"state", "store_accepted"}});
    ActiveServicesCacheService::instance().requestRefresh({.accountScope = page._consumerAccount}).ignore();
  } else {
    ClientDiagnostics::recordEvent("checkout_attempt_failed", json::Json{{"attempt_id", attemptId},
                                                                         {"reason", "store_refused"},
                                                                         {"error", ClientDiagnostics::text(message)},
                                                                         {"ok", false}});
  }
  log::debug(kTag, "[BUY FLOW] store failure: " + message);
  const int revision = noticeRevision.value_or(currentRevision());
  page.rebuild([&] {
    page._storePurchasing = false;
    page._storeBuyBusy = false;
    if (message.empty()) {
      page._storeError.reset();
      page._storeErrorStamp.reset();
    } else {
      setStoreError(page, message, revision, pending);
    }
    page._storeSuccessShown = false;
  });
}

Task<void> onStoreRefused(std::shared_ptr<SubscriptionPageState> page, StoreRefusal refusal, int noticeRevision,
                          CurrencyTest isCurrent) {
  const auto holds = [&] {
    return page->_consumerCurrent() && (!isCurrent || isCurrent()) &&
           currentRevision() == page->_trialPageAccountRevision;
  };
  if (!holds()) co_return;
  page->rebuild([&] {
    page->_storePurchasing = false;
    page->_storeBuyBusy = false;
  });
  // What the refusal led to reaches the backend first; then the checkout context is read
  // again, so the gateway answer below is the account's current one.
  try {
    co_await toolkit::async::timeout(TrialOfferAnalytics::flush(), kRefusalFlushBound);
    if (holds()) co_await refreshCheckoutContext(page);
  } catch (const std::exception& error) {
    log::debug(kTag, std::string("no checkout context refresh after a store refusal: ") + error.what());
  }
  const bool gatewayAllowed = co_await checkoutGatewayAllowed(page);
  if (!holds()) co_return;
  StoreRefusalOutcome outcome = resolveStoreRefusal(refusal, gatewayAllowed);
  if (outcome.askServer) {
    const std::optional<bool> opened = GatewayCheckoutAccess::reportBrokenStore(true);
    if (!holds()) co_return;
    if (opened != true) {
      page->rebuild([&] {
        if (isRussianCustomerForStoreHint(*page)) page->_storeRefusal = refusal;
        setStoreError(*page, "store_error_please_try_again", noticeRevision);
      });
      co_return;
    }
    co_await refreshCheckoutContext(page);
    if (!holds()) co_return;
    outcome = resolveStoreRefusal(refusal, true);
  }
  if (outcome.gatewayAllowed || isRussianCustomerForStoreHint(*page)) page->rebuild([&] { page->_storeRefusal = refusal; });
  if (!outcome.offerSite) co_return;
  co_await SiteEndpoint::ready();
  if (!page->_consumerCurrent() || (isCurrent && !isCurrent())) co_return;
  co_await openStoreUnavailableSheet(page, noticeRevision);
}

Task<void> openStoreUnavailableSheet(std::shared_ptr<SubscriptionPageState> page, std::optional<int> noticeRevision) {
  if (!page->mounted()) co_return;
  const bool ru = effectiveCheckoutCountry(*page) == "RU";
  StoreUnavailableSheetProps props{.siteUrl = storeSignInUrl(pageLanguageCode(*page)),
                                   .productId = page->_selectedProductId.value_or("")};
  for (const CheckoutMethod& method : orderedWebMethods(*page)) {
    if (method.id == "applepay") continue;
    const std::string label = webMethodLabel(*page, method.id);
    props.methodLabels.push_back(label);
    if (ru) props.payMethods.emplace_back(method.id, label);
  }
  if (ru) {
    const int revision = noticeRevision.value_or(currentRevision());
    std::weak_ptr<SubscriptionPageState> weak = page;
    props.payInApp = [weak, revision](std::optional<std::string> method) {
      if (std::shared_ptr<SubscriptionPageState> alive = SubscriptionPageState::mountedPage(weak)) {
        payInAppAfterRefusal(*alive, method, revision);
      }
      return toolkit::async::makeReadyFuture();
    };
  } else if (page->_gatewayAllowed) {
    const std::string handoff = currentOrderHandoffUrl(*page);
    if (!handoff.empty()) props.orderHandoffUrl = handoff;
  }
  co_await showStoreUnavailableSheet(page->context(), std::move(props));
}

ui::WidgetPtr buildStoreLegalLinks(SubscriptionPageState& page) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(page.context());
  const std::string prefix = websiteLocalePrefix(pageLanguageCode(page));
  std::weak_ptr<SubscriptionPageState> weak = page.self();
  auto open = [weak, prefix](std::string path) {
    return [weak, prefix, path] {
      if (std::shared_ptr<SubscriptionPageState> alive = SubscriptionPageState::mountedPage(weak)) {
        launch(alive, SiteEndpoint::url(prefix + path)).future().ignore();
      }
    };
  };
  return ui::Row::create(
      {.mainAxisAlignment = ui::MainAxisAlignment::center,
       .children = {UnderTextButton::create({.key = ui::ValueKey<std::string>::make("store-legal-privacy"),
                                             .label = texts.tr("privacy_policy"),
                                             .onPressed = open("/privacy-policy")}),
                    ui::SizedBox::create({.width = 16}),
                    UnderTextButton::create({.key = ui::ValueKey<std::string>::make("store-legal-terms"),
                                             .label = texts.tr("terms_of_use"),
                                             .onPressed = open("/terms-of-use")})}});
}

}  // namespace korvel::app
