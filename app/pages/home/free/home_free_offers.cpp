// The purchase flows the free tier's offers open from the home screen.

#include "app/features/free_tier/cards/free_offer_cards.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/widgets/home/free/free_offer_dialogs.h"
#include "lib/text/trim.h"

namespace korvel::app {

using toolkit::async::Task;

// The limits from the loaded capabilities are asked first, then the home upsell, then the built-in
// default. A limits code made only of spaces counts as missing: with "  " in the limits and "AB"
// in the upsell, the result is "AB".
std::string HomePageState::_freePromoCode() const {
  const std::optional<FreeVpnLimits> limits = _free._freeCapabilities ? _free._freeCapabilities->limits : std::nullopt;
  if (limits && limits->firstHourPromoCode && !text::isBlank(*limits->firstHourPromoCode)) {
    return *limits->firstHourPromoCode;
  }
  if (const std::optional<FreeUpsell> upsell = _free._homeUpsell(); upsell && !upsell->firstHourPromoCode.empty()) {
    return upsell->firstHourPromoCode;
  }
  return kFreeDefaultPromoCode;
}

// A limits percentage below 1 is passed over, so limits at 0 with an upsell at 30 give 30. The
// default is reached only when there is no home upsell either.
std::int64_t HomePageState::_freeDiscountPct() const {
  const std::optional<FreeVpnLimits> limits = _free._freeCapabilities ? _free._freeCapabilities->limits : std::nullopt;
  if (limits && limits->firstHourDiscountPct && *limits->firstHourDiscountPct >= 1) return *limits->firstHourDiscountPct;
  if (const std::optional<FreeUpsell> upsell = _free._homeUpsell()) return upsell->firstHourDiscountPct;
  return kFreeDefaultDiscountPct;
}

Task<void> HomePageState::_openFreePersonalWithPromo(std::string promo, std::string source) {
  if (!mounted()) co_return;
  // Holds the state object alive across the waits below. It does not keep the page on screen, so
  // mounted() is still asked again after the flow.
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  PurchaseEntry entry{.tab = PurchaseTab::personal, .promo = promo, .checkUnpaid = true, .freeRoute = true};
  if (_free._freeCapabilities && _free._freeCapabilities->upsell) {
    const FreeUpsell& upsell = *_free._freeCapabilities->upsell;
    // An empty country or city is not copied, which leaves that field of the entry as it was
    // built.
    if (!upsell.exitCountry.empty()) entry.exit = upsell.exitCountry;
    if (!upsell.exitCity.empty()) entry.exitCity = upsell.exitCity;
  }
  toolkit::async::Future<void> flow = openPurchaseEntry(context(), entry, source);
  co_await flow;
  if (!mounted()) co_return;
  // The outcome of the flow is not read, so the servers are revalidated even when the user closed
  // it without buying.
  Task<void> revalidation = _revalidateActiveServersInBackground(/*force=*/true);
  co_await revalidation;
}

// _addNewServer takes no tab, so the choice is left in _free and has to be written before that
// call.
Task<void> HomePageState::_addNewServerOnTab(PurchaseTab tab) {
  _free._addServerFirstTab = tab;
  Task<void> flow = _addNewServer();
  co_await flow;
}

void HomePageState::_showFreeComparePlans() {
  if (!mounted()) return;
  const std::optional<FreeVpnLimits> limits = _free._freeCapabilities ? _free._freeCapabilities->limits : std::nullopt;
  const std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  // Gives each dialog button a callback bound to its own tab. The callbacks hold the page weakly,
  // so an open dialog does not keep it alive and a tap after the page has gone does nothing.
  auto onTab = [weak](PurchaseTab tab) {
    return [weak, tab] {
      if (auto page = _mountedPage(weak)) page->_addNewServerOnTab(tab).ignore();
    };
  };
  showFreeComparePlansDialog(context(), limits, onTab(PurchaseTab::personal), onTab(PurchaseTab::shared)).ignore();
}

}  // namespace korvel::app
