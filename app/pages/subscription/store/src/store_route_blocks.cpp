/*
 * Builds the optional parts of the store route's column, from the benefits grid down to the Rire
 * Connect button. Each add function tests the page state and leaves the child list untouched when
 * its part does not apply; otherwise it appends in display order. Tap handlers made here hold the
 * page weakly and do nothing once it is unmounted. The quantity selector writes state back: it
 * stores the count in _storeQuantity and has getProducts read the products again, on the shared
 * tariff after the new quotes.
 */
#include "app/pages/subscription/store/store_route_blocks.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/pages/rire_connect/rire_connect_page.h"
#include "app/pages/settings/sharing/sharing_page.h"
#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/pricing/store_offer_lookup.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/slots/slot_cards.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/shared_store_rules.h"
#include "app/pages/subscription/store/store_plan_prices.h"
#include "app/pages/subscription/web_checkout/page_launch.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/components/premium_benefits_grid.h"
#include "app/widgets/checkout/components/store_trial_notice.h"
#include "app/widgets/checkout/page_parts/premium_benefit.h"
#include "app/widgets/checkout/quantity/subscription_quantity_selector.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr line(const std::string& key, std::string text, ui::Color color, double size = 13) {
  return BodySimpleText::create(
      {.key = keyed(key), .text = std::move(text), .color = color, .fontSize = size, .textAlign = ui::TextAlign::start});
}

// The handler can outlive the page, so it keeps a weak pointer and a copy of change, and looks the
// page up again at tap time. A strong pointer could keep the page alive through its own widgets.
template <class Change>
std::function<void()> onPage(SubscriptionPageState& page, Change change) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, change] {
    if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) change(*live);
  };
}

int storeQuantityMaximum(const SubscriptionPageState& page) {
  if (!page._sharedTier) return kMaxOrderQuantity;
  // The maximum never drops below the minimum, so the selector gets a valid range. When
  // sharedSelectedMaxQuantity gives 2 and the minimum is 3, the result is 3.
  return std::max(sharedSelectedMaxQuantity(page), minimumPurchaseQuantity(page));
}

// A new store quantity: clamped, and on the shared tariff the quotes for the new count are
// asked before the products are read again.
void changeStoreQuantity(SubscriptionPageState& page, int value) {
  // std::clamp requires the minimum not to exceed kMaxOrderQuantity. A value of 0 with a minimum
  // of 1 becomes 1.
  const int quantity = std::clamp(value, minimumPurchaseQuantity(page), kMaxOrderQuantity);
  // The personal tariff reads the products in the same rebuild as the new count. The shared tariff
  // stores only the count here and leaves the products to the completion below; read now, they
  // would meet quotes for the old count.
  page.rebuild([&] {
    page._storeQuantity = quantity;
    if (!page._sharedTier) getProducts(page);
  });
  if (!page._sharedTier) return;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // Success and failure both end in getProducts; a failed refresh is only marked as handled first.
  // The page is looked up again because it may be unmounted, or no longer current, by the time the
  // quotes answer.
  refreshSharedNativeQuotes(page.self()).future().onComplete([weak](const toolkit::async::Future<void>& done) {
    if (done.hasError()) done.ignore();
    std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
    if (live && live->_consumerCurrent()) live->rebuild([&] { getProducts(*live); });
  });
}

void addQuantityPrice(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts, ui::WidgetList& children) {
  const std::optional<StoreOffer> offer = selectedOffer(page);
  // For a count of 2 or more the line shows the offer's price, or says the count is unavailable.
  // That message waits until neither the catalog nor the shared quotes are loading, since a
  // missing offer proves nothing before then.
  if (page._storeQuantity > 1) {
    if (offer) {
      children.push_back(gap(6));
      children.push_back(line(kStoreQuantityPriceKey,
                              texts.tr("subscription_quantity_price",
                                       {{"slots", slotCountLabel(texts, page._storeQuantity)},
                                        {"price", offer->price}}),
                              KorvelPalette::white, 14));
    } else if (!page._storeCatalogLoading && !page._sharedQuotesLoading) {
      children.push_back(gap(6));
      children.push_back(line(kStoreQuantityPriceKey, texts.tr("subscription_quantity_unavailable"),
                              KorvelPalette::danger, 14));
    }
  }
  const int minimum = minimumPurchaseQuantity(page);
  // The hint counts what goes beyond the minimum: a quantity of 5 with a minimum of 2 gives extra
  // 3. During an upgrade it is left out, as addStoreQuantityBlock already shows its own note.
  if (page._storeQuantity > minimum && !sharedStoreUpgrading(page) && offer) {
    children.push_back(gap(4));
    children.push_back(line(kStoreQuantityHintKey,
                            texts.tr(page._sharedTier ? "shared_quantity_extra_slots_hint"
                                                      : "subscription_quantity_extra_slots_hint",
                                     {{"extra", std::to_string(page._storeQuantity - minimum)},
                                      {"quantity", std::to_string(page._storeQuantity)}}),
                            KorvelPalette::muted));
  }
}

}  // namespace

// addStoreBenefits relies on the opposite of this: the benefits grid appears only when none of the
// four conditions holds.
bool tariffTabsShown(const SubscriptionPageState& page) {
  return page._sharedTier || sharedSelectable(page) || freeChoiceEligible(page) || page._freeTariff;
}

bool storeSubscriptionHeld(const SubscriptionPageState& page) {
  if (!page._sharedTier) return page._storeSubscriptionBought;
  // On the shared tariff a held subscription is not enough; both kinds of shared products must be
  // on sale, the same pair that modeToggleShown tests for the mode toggle.
  return sharedStoreSubscriptionHeld(page) && sharedStoreOneTimeAvailable(page) && sharedStoreSubscriptionAvailable(page);
}

void addStoreBenefits(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts, ui::WidgetList& children) {
  if (tariffTabsShown(page)) return;
  ui::WidgetList items;
  for (const auto& [label, icon] : kPremiumBenefits) {
    ui::WidgetPtr benefit = PremiumBenefit::create({.label = texts.tr(label), .icon = icon});
    // The comparison uses the untranslated key, so the tap target stays on the same benefit
    // whatever the language.
    if (std::string_view(label) == "available_to_share") {
      benefit = ui::GestureDetector::create(
          {.key = keyed(kOpenSharingKey),
           .onTap = onPage(page, [](SubscriptionPageState& live) {
             MyNavigator::pushToRight(live.context(), SharingPage::kRouteName, SharingPage::create({})).ignore();
           }),
           .child = std::move(benefit)});
    }
    items.push_back(std::move(benefit));
  }
  children.push_back(PremiumBenefitsGrid::create({.key = keyed(kStoreBenefitsKey), .items = std::move(items)}));
  children.push_back(gap(10));
  children.push_back(line("store-protocol-after-purchase", texts.tr("protocol_after_purchase"), KorvelPalette::muted));
  children.push_back(gap(14));
}

void addStoreManageSubscription(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts,
                                ui::WidgetList& children) {
  if (!storeSubscriptionHeld(page)) return;
  children.push_back(SecondaryTextButton::create(
      {.key = keyed(kStoreManageSubscriptionKey),
       .label = texts.tr("store_manage_subscription"),
       .onPressed = onPage(page, [](SubscriptionPageState& live) {
         launch(live.self(), StoreTrialNotice::kManageUrl).future().ignore();
       })}));
  children.push_back(gap(8));
}

void addStoreQuantityBlock(SubscriptionPageState& page, ui::BuildContext& context, ui::WidgetList& children) {
  if (entryForExit(page) || !page._storeSubscription || page._storeProducts.empty()) return;
  const bool upgrading = sharedStoreUpgrading(page);
  // With at most one seat to select there is nothing to choose, so the shared tariff shows no
  // selector. An upgrade is the exception, because its note and count are still shown.
  if (page._sharedTier && sharedSelectedMaxQuantity(page) <= 1 && !upgrading) return;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  children.push_back(gap(8));
  if (upgrading) {
    children.push_back(line(kSharedUpgradeNoteKey,
                            texts.tr("shared_upgrade_note",
                                     {{"from", std::to_string(sharedUpgradeFrom(page).value_or(0))},
                                      {"to", std::to_string(page._storeQuantity)},
                                      {"free", std::to_string(page._sharedSlots.available)}}),
                            KorvelPalette::caption));
    children.push_back(gap(8));
  }
  // The change handler captures the page itself rather than using onPage, whose callbacks take no
  // argument and so could not pass on the new value.
  children.push_back(SubscriptionQuantitySelector::create(
      {.key = keyed(kStoreQuantityKey),
       .value = page._storeQuantity,
       .minimum = minimumPurchaseQuantity(page),
       .maximum = storeQuantityMaximum(page),
       .onChanged = [weak = std::weak_ptr<ui::StateBase>(page.weak_from_this())](int value) {
         if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) {
           changeStoreQuantity(*live, value);
         }
       }}));
  addQuantityPrice(page, texts, children);
  children.push_back(gap(8));
}

void addStoreOneTimeBlock(SubscriptionPageState& page, ui::BuildContext& context, ui::WidgetList& children) {
  // This tests _storeSubscription the opposite way from addStoreQuantityBlock, so the two blocks
  // never appear together.
  if (page._storeSubscription || page._storeProducts.empty()) return;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const SelectionAmount amount = selectionAmount(page, texts);
  // The amount counts as a total only when an offer is selected; otherwise the block gets no total
  // rather than a figure with no offer behind it.
  const std::optional<std::string> total =
      selectedOffer(page) ? std::optional<std::string>(amount.amount) : std::nullopt;
  for (ui::WidgetPtr& part : buildOneTimeQuantityBlock(page, context, /*web=*/false, total)) {
    if (part) children.push_back(std::move(part));
  }
}

void addStoreTrialNotice(SubscriptionPageState& page, ui::WidgetList& children) {
  if (!page._storeSubscription || page._storePromoBusy) return;
  const std::optional<StoreOffer> offer = selectedOffer(page);
  // An offer that has its own offerId gets no notice; only a renewal offer without one does.
  if (!offer || offer->offerId) return;
  children.push_back(gap(8));
  children.push_back(StoreTrialNotice::create({.key = keyed(kStoreTrialNoticeKey), .offer = *offer}));
}

void addRireConnectButton(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts,
                          ui::WidgetList& children) {
  if (!RireConnectPolicy::instance().isEnabled()) return;
  const std::shared_ptr<const ActiveServiceList> services =
      ActiveServicesCacheService::instance().lastKnownForCurrentAccount();
  // The button needs a last known list with at least one service: an absent list and an empty one
  // both hide it.
  if (!services || services->empty()) return;
  children.push_back(gap(12));
  children.push_back(SecondaryTextButton::create(
      {.key = keyed(kRireConnectButtonKey),
       .label = texts.tr("rire_subscription_card_title"),
       .onPressed = onPage(page, [](SubscriptionPageState& live) {
         MyNavigator::pushToRight(live.context(), RireConnectPage::kRouteName, RireConnectPage::create({})).ignore();
       })}));
}

}  // namespace korvel::app
