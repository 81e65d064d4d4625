/*
 * Lays out the store route: an app bar, a scrolling column and, when one applies, an action bar
 * below. The column follows one of three branches: the free order content, a hint to choose a
 * location, or the store plans with their mode toggle and quantity parts. Taps on a plan or mode
 * write the selection into the page state inside rebuild, and a mode change then calls
 * getProducts. These taps are ignored while _storePurchasing is set, so they cannot change the
 * product or mode under a running purchase.
 */
#include "app/pages/subscription/store/store_route_view.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/subscription/checkout_view/purchase_top_cards.h"
#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/free_order/free_order_view.h"
#include "app/pages/subscription/pricing/plan_selection.h"
#include "app/pages/subscription/pricing/store_offer_lookup.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/slots/slot_cards.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/shared_store_rules.h"
#include "app/pages/subscription/store/store_action_bar.h"
#include "app/pages/subscription/store/store_plan_prices.h"
#include "app/pages/subscription/store/store_route_blocks.h"
#include "app/pages/subscription/trial/trial_cards.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/ids/store_product_ids.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/components/checkout_scroll_fade.h"
#include "app/widgets/checkout/page_parts/purchase_mode_toggle.h"
#include "app/widgets/checkout/store/subscription_blocked_dialog.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/product_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

template <class Change>
std::function<void()> onPage(SubscriptionPageState& page, Change change) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, change] {
    if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) change(*live);
  };
}

// The toggle shows for the personal tariff, and for the shared one when the store sells both
// kinds of shared products.
bool modeToggleShown(const SubscriptionPageState& page) {
  if (!page._sharedTier) return true;
  return sharedStoreOneTimeAvailable(page) && sharedStoreSubscriptionAvailable(page);
}

void addEmptyCatalog(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts, ui::WidgetList& children) {
  // Each text key is also part of its widget key, so emptyStoreCatalogKeys must not return the
  // same key twice, or two siblings would share one.
  for (const std::string& key : emptyStoreCatalogKeys(MyPurch::catalogFailure(), page._gatewayAllowed)) {
    children.push_back(BodySimpleText::create({.key = keyed(kStoreEmptyKeyPrefix + key), .text = texts.tr(key)}));
    children.push_back(gap(8));
  }
  children.push_back(SecondaryTextButton::create(
      {.key = keyed(kStoreReloadKey), .label = texts.tr("reload_products"), .onPressed = onPage(page, [](SubscriptionPageState& live) {
         reloadProducts(live.self()).future().ignore();
       })}));
  if (page._gatewayAllowed) {
    // While _webBusy is set the button gets an empty std::function, so there is no handler to
    // start a second handoff.
    children.push_back(SecondaryTextButton::create(
        {.key = keyed(kStoreWebHandoffKey),
         .label = texts.tr("binding_rescue_site"),
         .onPressed = page._webBusy ? std::function<void()>() : onPage(page, [](SubscriptionPageState& live) {
           openWebOrderHandoff(live.self(), "store_catalog_empty").future().ignore();
         })}));
  }
}

// One row per store product: the term, its per-month line, the best-value badge, the price
// for the store count and, for a count of 2 or more with an offer for it, the count.
void addPlanRows(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts, ui::WidgetList& children) {
  const std::optional<std::string> best = nativeBestValueId(page, page._storeProducts);
  const int count = storePlanCount(page);
  const bool banner = routeBannerShown(page);
  for (const StoreProductDetails& product : page._storeProducts) {
    const std::string id = product.id;
    const std::optional<std::string> value = planTermValue(page, texts, product);
    std::optional<std::string> priceNote;
    // The note needs both a count of 2 or more and an offer for this product. A count of 3 uses
    // the plural form for 3; a count of 1, or no offer, leaves it empty.
    if (count >= 2 && offerFor(page, id)) priceNote = texts.plural("plan_price_for_vpns", count);
    // The tap handler copies id, because product refers into a list that can be replaced before
    // the tap. An empty best never equals an id, so no row gets a badge then. The height leaves
    // room for the per-month line: 64 without it, 82 with it, or 76 with it when the route banner
    // is shown.
    children.push_back(ProductButton::create(
        {.key = keyed(kStorePlanKeyPrefix + id),
         .title = planDurationLabel(texts, storeProductDurationMonths(id)),
         .price = planPriceText(page, product),
         .saleBadge = best == id ? std::optional<std::string>(texts.tr("annual_best_price")) : std::nullopt,
         .description = value,
         .priceNote = priceNote,
         .onPressed = onPage(page, [id](SubscriptionPageState& live) { pickStoreProduct(live, id); }),
         .selected = page._selectedProductId == id,
         .height = value ? (banner ? 76.0 : 82.0) : 64.0}));
    children.push_back(gap(8));
  }
}

void addStorePlans(SubscriptionPageState& page, ui::BuildContext& context, ui::WidgetList& children) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  addStoreBenefits(page, texts, children);
  if (modeToggleShown(page)) {
    // Passing locked does not replace the check in chooseStoreRenewal, which tests the same
    // condition again and answers with a dialog.
    children.push_back(PurchaseModeToggle::create(
        {.key = keyed(kStoreModeToggleKey),
         .oneTimeLabel = texts.tr("one_time_purchase"),
         .recurringLabel = texts.tr("auto_renewal"),
         .recurring = page._storeSubscription,
         .onOneTime = onPage(page, [](SubscriptionPageState& live) { chooseStoreOneTime(live); }),
         .onRecurring = onPage(page, [](SubscriptionPageState& live) { chooseStoreRenewal(live); }),
         .locked = autoRenewalLocked(page)}));
    children.push_back(gap(12));
  }
  addStoreManageSubscription(page, texts, children);
  // The toggle and the manage button are added before this point, so they can stay on the page
  // while the catalog loads; everything that depends on the products waits.
  if (page._storeCatalogLoading) {
    children.push_back(ui::Center::create(
        {.key = keyed(kStoreCatalogLoadingKey),
         .child = ui::CircularProgressIndicator::create({.color = KorvelPalette::white, .strokeWidth = 3})}));
    return;
  }
  if (page._storeProducts.empty()) {
    addEmptyCatalog(page, texts, children);
  } else {
    addPlanRows(page, texts, children);
  }
  // Both quantity blocks return at once for an empty product list, so after addEmptyCatalog only
  // the trial notice and the Rire Connect button can still add something.
  addStoreQuantityBlock(page, context, children);
  addStoreOneTimeBlock(page, context, children);
  addStoreTrialNotice(page, children);
  addRireConnectButton(page, texts, children);
}

}  // namespace

bool storeRouteOffered() {
  // Only a missing plugin or storeUnavailable turns the route off. Other catalog failures keep it
  // open, so the page can still offer its reload button.
  return storePlugin() != nullptr && MyPurch::catalogFailure() != StoreCatalogFailure::storeUnavailable;
}

void pickStoreProduct(SubscriptionPageState& page, const std::string& productId) {
  if (page._storePurchasing) return;
  // The product is written before syncLinkedPromoToTerm runs, so the promo is synced against the
  // new choice and not the previous one.
  page.rebuild([&] {
    page._storePlanTouched = true;
    page._selectedProductId = productId;
    syncLinkedPromoToTerm(page);
  });
  recordPlanSelected(page, false, storeProductDurationMonths(productId), productId);
}

void chooseStoreOneTime(SubscriptionPageState& page) {
  if (page._storePurchasing) return;
  // Both mode choices set _storeRenewalChosen to true, this one included; the mode itself is held
  // in _storeSubscription. getProducts comes last so that it runs with the new mode in place.
  page.rebuild([&] {
    page._storeModeTouched = true;
    page._storeRenewalChosen = true;
    page._storeSubscription = false;
    getProducts(page);
  });
}

void chooseStoreRenewal(SubscriptionPageState& page) {
  if (page._storePurchasing) return;
  // A locked renewal leaves the mode and the products as they are and explains with a dialog,
  // whose future is not awaited.
  if (autoRenewalLocked(page)) {
    showSubscriptionBlockedDialog(page.context()).ignore();
    return;
  }
  page.rebuild([&] {
    page._storeModeTouched = true;
    page._storeRenewalChosen = true;
    page._storeSubscription = true;
    getProducts(page);
  });
}

ui::WidgetPtr buildStoreRouteView(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const SubscriptionPageProps& props = page.props();
  ui::WidgetList children;
  // The free tariff keeps the title even when the banner is shown.
  if (!routeBannerShown(page) || page._freeTariff) {
    children.push_back(
        BodyTitleText::create({.key = keyed("store-choose-plan"), .text = texts.tr("checkout_choose_plan"), .fontSize = 20}));
    children.push_back(gap(14));
  }
  if (!page._freeTariff && !props.locationUnchosen) {
    addPurchaseTopCards(children, page, context);
    addShown(children, buildInlineTrialCard(page, context));
  }
  // This sits outside the branches, so the shared offer's card can appear with the free order and
  // before a location is chosen.
  addShownCard(children, buildSharedVpnOffer(page, context));
  if (page._freeTariff) {
    for (ui::WidgetPtr& part : buildFreeOrderContent(page, context)) addShown(children, std::move(part));
  } else if (props.locationUnchosen) {
    children.push_back(chooseLocationHint(page, context));
  } else {
    addStorePlans(page, context, children);
  }
  // The fade lies over the bottom edge of the scroll area, so this gap of the same height lets the
  // last item scroll clear of it.
  children.push_back(gap(CheckoutScrollFade::kHeight));

  // Expanded gives the stack the height left over by the app bar and the action bar, so the bar
  // added below stays at the bottom while only the middle scrolls.
  ui::WidgetList column{
      pageAppBar(page, context),
      ui::Expanded::create({.child = ui::Stack::create(
                                {.children = {ui::SingleChildScrollView::create(
                                                  {.padding = ui::EdgeInsets::fromLTRB(16, 8, 16, 0),
                                                   .child = ui::Column::create(
                                                       {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                        .children = std::move(children)})}),
                                              ui::Positioned::create({.left = 0, .right = 0, .bottom = 0,
                                                                      .child = CheckoutScrollFade::create({})})}})})};
  // The free tariff has its own bar. The store bar appears only with at least one product and when
  // needsLocation is false, so an empty catalog shows no store bar.
  if (page._freeTariff) {
    addShown(column, buildFreeActionBar(page, context));
  } else if (!needsLocation(page) && !page._storeProducts.empty()) {
    column.push_back(storeActionBar(page, context));
  }
  return PrimaryBackground::create(
      {.child = ui::Column::create({.key = keyed(kStoreRouteViewKey),
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(column)})});
}

}  // namespace korvel::app
