// The store catalogue's reload from the page: a bounded probe, the shared-seat quotes, the
// product list, and the way back to the web route when the store is broken or not there.

#include <exception>
#include <memory>
#include <string>

#include "app/pages/subscription/rescue/store_fallback.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/store_catalog_probe.h"
#include "lib/log/log.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// Re-reads the products when a quote refresh started beside the reload ends.
void getProductsWhenDone(std::shared_ptr<SubscriptionPageState> page) {
  std::weak_ptr<toolkit::ui::StateBase> weak = page->weak_from_this();
  refreshSharedNativeQuotes(page).future().onComplete([weak](const Future<void>&) {
    std::shared_ptr<SubscriptionPageState> alive = SubscriptionPageState::mountedPage(weak);
    if (alive && alive->_consumerCurrent()) alive->rebuild([&] { getProducts(*alive); });
  });
}

// The reload's body; answers true when it ended early (page gone, store absent or silent).
Task<bool> reloadBody(std::shared_ptr<SubscriptionPageState> page) {
  auto probing = StoreCatalogProbe::load(page->_catalogCancel);
  const StoreCatalogOutcome outcome = co_await probing;
  if (!page->_consumerCurrent()) co_return true;
  if (MyPurch::catalogFailure() == StoreCatalogFailure::storeUnavailable) {
    // The plug-in is installed, but it says no store is there.
    fallBackFromUnresponsiveStore(*page);
    co_return true;
  }
  if (outcome == StoreCatalogOutcome::unresponsive && MyPurch::productDetailsList().empty()) {
    fallBackFromUnresponsiveStore(*page);
    co_return true;
  }
  if (page->_sharedTier) {
    auto refreshing = refreshSharedNativeQuotes(page);
    co_await refreshing;
    if (!page->_consumerCurrent()) co_return true;
  } else {
    getProductsWhenDone(page);
  }
  getProducts(*page);
  co_return false;
}

}  // namespace

Task<void> reloadProducts(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent()) co_return;
  page->rebuild([&] { page->_storeCatalogLoading = true; });
  bool endedEarly = false;
  try {
    auto reloading = reloadBody(page);
    endedEarly = co_await reloading;
  } catch (const std::exception& error) {
    log::debug("subscription", std::string("❌ [SUBSCRIPTION] Error reloading products: ") + error.what());
  }
  if (page->_consumerCurrent()) page->rebuild([&] { page->_storeCatalogLoading = false; });
  if (!endedEarly && page->_consumerCurrent() && MyPurch::catalogFailure() == StoreCatalogFailure::queryFailed) {
    fallBackFromBrokenStore(*page);
  }
}

}  // namespace korvel::app
