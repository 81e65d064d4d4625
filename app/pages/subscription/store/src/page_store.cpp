#include "app/pages/subscription/store/page_store.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "app/localization/website_locale_prefix.h"
#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/rescue/store_fallback.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/page_launch.h"
#include "app/services/account_info/get_account_info.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/pricing_duration.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/store/store_catalog_probe.h"
#include "app/services/store/store_product_id_sets.h"
#include "app/services/store/my_purch.h"
#include "app/services/store/store_product_ids.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/store/store_unavailable_sheet.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

int currentRevision() { return MyAPI::accountRevision().value(); }

bool sameToken(const SubscriptionPageState& page, const RequestToken& token) {
  return page._consumerCurrent() && page._purchaseToken == token;
}

// Ends a store attempt: busy marks cleared, `error` shown for the attempt's revision.
void stopStoreAttempt(SubscriptionPageState& page, const std::string& error, int revision) {
  page.rebuild([&] {
    page._storePurchasing = false;
    page._storeBuyBusy = false;
    setStoreError(page, error, revision);
  });
}

}  // namespace

void getProducts(SubscriptionPageState& page) {
  // The wanted ids of the tier and mode; the store's loaded details among them, shortest
  // term first.
  const StoreIdList& wanted = page._sharedTier        ? productIdsSharedOneTime()
                              : page._storeSubscription ? standardSubscriptionIds()
                                                        : standardOneTimeIds();
  std::vector<StoreProductDetails> shown;
  for (const StoreProductDetails& details : MyPurch::productDetailsList()) {
    if (std::find(wanted.begin(), wanted.end(), details.id) == wanted.end()) continue;
    if (page._sharedTier && !MyPurch::offerById(details.id)) continue;
    shown.push_back(details);
  }
  std::stable_sort(shown.begin(), shown.end(), [](const StoreProductDetails& a, const StoreProductDetails& b) {
    return storeProductDurationMonths(a.id) < storeProductDurationMonths(b.id);
  });
  page._storeProducts = shown;

  const auto listed = [&](const std::optional<std::string>& id) {
    return id && std::any_of(shown.begin(), shown.end(), [&](const StoreProductDetails& d) { return d.id == *id; });
  };
  if (page._storePlanTouched && listed(page._selectedProductId)) return;
  const int target = page.props().initialTermMonths.value_or(1);
  for (const StoreProductDetails& details : shown) {
    if (storeProductDurationMonths(details.id) == target) {
      page._selectedProductId = details.id;
      return;
    }
  }
  if (listed(page._selectedProductId)) return;
  page._selectedProductId = shown.empty() ? std::nullopt : std::optional<std::string>(shown.front().id);
}

Task<void> reloadProducts(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent()) co_return;
  page->rebuild([&] { page->_storeCatalogLoading = true; });
  bool endedEarly = false;
  try {
    const StoreCatalogOutcome outcome = co_await StoreCatalogProbe::load(page->_catalogCancel);
    if (!page->_consumerCurrent()) {
      endedEarly = true;
    } else if (outcome == StoreCatalogOutcome::unresponsive && MyPurch::productDetailsList().empty()) {
      // The page is on the web route already: nothing to fall back to.
      endedEarly = true;
    } else {
      co_await refreshSharedNativeQuotes(page);
      if (!page->_consumerCurrent()) {
        endedEarly = true;
      } else {
        getProducts(*page);
      }
    }
  } catch (const std::exception& error) {
    log::debug("subscription", std::string("Error reloading products: ") + error.what());
  }
  if (page->_consumerCurrent()) page->rebuild([&] { page->_storeCatalogLoading = false; });
  // A broken store catalogue would send the page to the web route, where it already is.
  (void)endedEarly;
}

Task<void> refreshSharedNativeQuotes(std::shared_ptr<SubscriptionPageState> page) {
  ++page->_sharedQuoteGeneration;
  // Shared store quotes are asked for on the store route only; the web route prices shared
  // seats from the backend's web quotes.
  co_return;
}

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

Task<void> startPurchase(std::shared_ptr<SubscriptionPageState> page, AccountInfo accountInfo, std::string productId,
                         std::optional<StoreOffer> purchaseOffer) {
  (void)accountInfo;
  if (!page->_consumerCurrent() || page->_checkoutHeld) co_return;
  const int revision = currentRevision();
  if (!text::isBlank(page->_promoCode) && (!purchaseOffer || !purchaseOffer->offerId)) {
    page->rebuild([&] {
      page->_promoCode.clear();
      page->_storePromoBusy = false;
      page->_storePromoOffer.reset();
    });
  }
  // The store must know the product before a plan is looked up for it; here it knows none.
  const std::optional<StoreOffer> known = MyPurch::offerById(productId);
  std::optional<Pricing> plan;
  if (known) {
    const int months = storeProductDurationMonths(productId);
    const std::vector<Pricing> plans = effectivePackagePricing(*page);
    for (const Pricing& candidate : plans) {
      // A shared seat also needs its store quote, which no store here provides.
      if (!page->_sharedTier && pricingDurationMonths(candidate) == months) {
        plan = candidate;
        break;
      }
    }
    if (!plan && !page->_sharedTier) {
      const auto listed = std::find_if(page->_storeProducts.begin(), page->_storeProducts.end(),
                                       [&](const StoreProductDetails& d) { return d.id == productId; });
      const auto index = static_cast<std::size_t>(listed - page->_storeProducts.begin());
      if (listed != page->_storeProducts.end() && index < plans.size()) plan = plans[index];
    }
  }
  if (!plan) {
    log::debug("subscription", "store product not recognised for a plan: " + productId);
    page->rebuild([&] { setStoreError(*page, "cannot_find_pricing_id", revision); });
    co_return;
  }
  if (page->_storePurchasing) co_return;

  const RequestToken token = newRequestToken();
  page->_purchaseToken = token;
  const bool recurring = MyPurch::isSubscriptionProduct(productId);
  ClientDiagnostics::recordEvent("checkout_attempt_started",
                                 json::Json{{"method", "googlepay"},
                                            {"pricing_id", plan->id},
                                            {"vpn_tier", page->_sharedTier ? "shared" : "personal"},
                                            {"subscribe", recurring},
                                            {"trial", purchaseOffer && purchaseOffer->trial}});
  page->rebuild([&] {
    setStoreError(*page, std::nullopt, revision);
    page->_storeRefusal.reset();
    page->_storePurchasing = true;
    page->_storeBuyBusy = true;
  });

  // The store is asked before any billing order is made: an order that no store can pay
  // would stay behind unpaid.
  std::exception_ptr failure;
  try {
    toolkit::async::Future<void> buying = MyPurch::buy(StoreBuyRequest{.productId = productId,
                                                    .account = page->_consumerAccount,
                                                    .offer = purchaseOffer,
                                                    .recurring = recurring,
                                                    .isCurrent = [weak = std::weak_ptr<SubscriptionPageState>(page), token] {
                                                      std::shared_ptr<SubscriptionPageState> alive = weak.lock();
                                                      return alive && sameToken(*alive, token);
                                                    }},
                                     StoreBuyCallbacks{});
    co_await buying;
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!sameToken(*page, token)) co_return;
  if (failure) {
    ClientDiagnostics::recordEvent("checkout_attempt_failed", json::Json{{"reason", "store_exception"}, {"ok", false}});
    stopStoreAttempt(*page, "unexpected_error", revision);
  }
}

Task<void> startGooglePayFromCheckout(std::shared_ptr<SubscriptionPageState> page) {
  const int revision = page->_trialPageAccountRevision;
  const bool subscription = page->_webRecurring;
  int months = 1;
  for (const Pricing& plan : webPlans(*page)) {
    if (page->_selectedPricingId && plan.pricingId == *page->_selectedPricingId) {
      months = std::max(1, pricingDurationMonths(plan));
      break;
    }
  }
  page->rebuild([&] {
    page->_webMessage.reset();
    page->_storeSubscription = subscription;
  });
  const std::string productId =
      std::string(kStoreProductPrefix) + (subscription ? "subscription." : "purchase.") + storeTermWord(months);
  Task<DataOrFailure<AccountInfo>> reading = getAccountInfo({.forCheckout = true});
  DataOrFailure<AccountInfo> info = co_await reading;
  if (!page->_consumerCurrent()) co_return;
  if (!info.isSuccess() || !info.data()) {
    page->rebuild([&] {
      page->_webMessage = info.message().value_or("unexpected_error");
      page->_webMessageStamp = NoticeStamp{.revision = revision, .serial = ++page->_noticeSerial};
    });
    co_return;
  }
  co_await startPurchase(page, *info.data(), productId, MyPurch::offerById(productId));
}

void onStorePurchaseFailure(SubscriptionPageState& page, const std::string& error, const std::string& attemptId) {
  ClientDiagnostics::recordEvent("checkout_attempt_failed", json::Json{{"attempt_id", attemptId},
                                                                       {"reason", "store_refused"},
                                                                       {"error", error},
                                                                       {"ok", false}});
  if (page._consumerCurrent()) reloadProducts(page.self()).future().ignore();
}

Task<void> onStoreRefused(std::shared_ptr<SubscriptionPageState> page, StoreRefusal refusal, int noticeRevision) {
  if (!page->_consumerCurrent()) co_return;
  const bool gatewayAllowed = page->_gatewayAllowed;
  StoreRefusalOutcome outcome = resolveStoreRefusal(refusal, gatewayAllowed);
  if (outcome.askServer) {
    const std::optional<bool> opened = GatewayCheckoutAccess::reportBrokenStore(true);
    if (opened != true) {
      page->rebuild([&] {
        if (isRussianCustomerForStoreHint(*page)) page->_storeRefusal = refusal;
        setStoreError(*page, "store_error_please_try_again", noticeRevision);
      });
      co_return;
    }
    outcome = resolveStoreRefusal(refusal, true);
  }
  if (outcome.gatewayAllowed || isRussianCustomerForStoreHint(*page)) page->rebuild([&] { page->_storeRefusal = refusal; });
  if (!outcome.offerSite) co_return;
  co_await SiteEndpoint::ready();
  if (!page->_consumerCurrent()) co_return;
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
