/*
 * Builds four parts of the subscription page from its state: the one-time quantity block, the free
 * slot card, the route banner and the referral switch. The first returns a list that may be empty,
 * and the other three return null when their part does not apply. Data flows in through the page
 * state and helpers that compute counts, limits and totals. User actions flow back through
 * callbacks that hold only a weak pointer, so a callback that fires after the page is gone does
 * nothing. The busy flags are read at build time, so the page must be rebuilt when they change.
 */
#include "app/pages/subscription/slots/slot_cards.h"

#include <algorithm>
#include <limits>

#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/slots/one_time_places.h"
#include "app/pages/subscription/slots/page_slots.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/referral_balance.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/checkout/page_parts/purchase_route_banner.h"
#include "app/widgets/checkout/quantity/subscription_quantity_selector.h"
#include "app/widgets/checkout/referral/referral_bonus_payment.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr line(const std::string& keyName, std::string text, ui::Color color) {
  return ui::Text::create({.key = key(keyName), .data = std::move(text), .style = partText(color, 14)});
}

}  // namespace

// The web and store forms take their count and maximum from separate helpers, and the form name
// prefixes the main keys so that the two blocks stay distinct. An absent totalText means that no
// price can be shown yet, which is handled below as either loading or unavailable.
std::vector<ui::WidgetPtr> buildOneTimeQuantityBlock(SubscriptionPageState& page, ui::BuildContext& context, bool web,
                                                     const std::optional<std::string>& totalText) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string form = web ? "web" : "store";
  const int n = web ? oneTimeCount(page) : storeOneTimeCount(page);
  const int maximum = web ? webOneTimeMax(page) : storeOneTimeMax(page);
  const int locations = static_cast<int>(page.props().locations.size());
  // True when a personal order buys exactly one place for each selected location. With 3
  // locations, n = 3 gives true, while n = 4 gives false because one place is extra.
  const bool several = !page._sharedTier && n >= 2 && n == locations;
  const bool stepper = oneTimeStepperAllowed(page);
  const int base = oneTimeBaseCount(page);
  std::vector<ui::WidgetPtr> block;

  if (stepper && maximum > 1) {
    std::weak_ptr<SubscriptionPageState> weak = page.self();
    // The stepper is left out when the maximum is 1, as there would be nothing to step through.
    // std::max keeps the range from inverting: a base of 3 with a maximum of 2 yields the range 3
    // to 3.
    block.push_back(SubscriptionQuantitySelector::create(
        {.key = key(form + "-one-time-quantity"),
         .value = n,
         .minimum = base,
         .maximum = std::max(maximum, base),
         .onChanged = [weak, web](int value) {
           if (std::shared_ptr<SubscriptionPageState> p = weak.lock()) setOneTimeQuantity(*p, value, web);
         },
         .label = texts.tr("one_time_quantity_label")}));
  }
  // A single place needs no total, note or place list, but a stepper added above is still returned
  // so that the user can raise the count.
  if (n <= 1) return block;

  // The empty price fallback is never displayed, because these arguments are used only in the
  // branch where totalText is set.
  const toolkit::l10n::Args totalArgs{{"quantity", std::to_string(n)}, {"price", totalText.value_or("")}};
  if (totalText) {
    block.push_back(line(form + "-one-time-total",
                         texts.tr(several ? "order_several_one_time_total" : "one_time_quantity_total", totalArgs),
                         KorvelPalette::white));
  } else if (!web && page._sharedTier && page._sharedQuotesLoading) {
    // Holds the total's place while shared quotes load, so the warning below does not flash up for
    // a price that may still arrive. The web form has no such placeholder and goes straight to the
    // warning.
    block.push_back(ui::SizedBox::create({.key = key("store-one-time-total-loading"), .height = 20}));
  } else {
    block.push_back(line(form + "-one-time-total", texts.tr("subscription_quantity_unavailable"), KorvelPalette::warning));
  }

  const std::vector<std::optional<OneTimeSlotRow>> legs = oneTimePlaceLegs(page, n, pageLanguageCode(page));
  // The note stands in for a place list when there is none. Below 2 locations it says that all n
  // places share one location; otherwise it counts the surplus, so n = 5 with 3 locations gives an
  // extra of 2. Shared orders with several locations get no note.
  if (!several && legs.empty() && !(page._sharedTier && locations >= 2)) {
    const std::string note = locations < 2
                                 ? texts.tr("one_time_same_location", {{"count", std::to_string(n)}})
                                 : texts.tr("one_time_extra_same_location", {{"extra", std::to_string(n - locations)}});
    block.push_back(line(form + "-one-time-where", note, KorvelPalette::muted));
  }
  if (!legs.empty()) {
    // During a web payment or a store purchase the rows are still listed, but neither callback is
    // set, so the places cannot change under a running order.
    const bool editable = stepper && !page._webBusy && !page._storePurchasing;
    std::weak_ptr<SubscriptionPageState> weak = page.self();
    // The leading fixed rows stand for the page's own locations. Zero or one location both give 1,
    // and 3 locations give 3.
    OneTimeSlotLocationsProps props{.slotRows = legs, .fixedCount = locations < 2 ? 1 : locations};
    if (editable) {
      props.onPick = [weak](int index) {
        if (std::shared_ptr<SubscriptionPageState> p = weak.lock()) {
          // The task receives the shared pointer rather than a reference, and nothing here waits
          // for the pick to finish.
          toolkit::async::Task<void> picking = pickSlotLocation(p, index);
          (void)picking;
        }
      };
      props.onRemove = [weak](int index) {
        if (std::shared_ptr<SubscriptionPageState> p = weak.lock()) removeSlotLocation(*p, index);
      };
    }
    block.push_back(OneTimeSlotLocations::create(std::move(props)));
  }
  return block;
}

// Returns null when freeSlotOfferSlots finds nothing to offer. The shared and personal tariffs use
// the same card, with their own keys and texts.
ui::WidgetPtr buildFreeSlotOffer(SubscriptionPageState& page, ui::BuildContext& context) {
  const std::optional<SubscriptionSlots> offered = freeSlotOfferSlots(page);
  if (!offered) return nullptr;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool shared = page._sharedTier;
  std::string body = texts.tr(shared ? "shared_free_slot_offer_body" : "subscription_free_slot_offer_body");
  const std::string sources = offered->describeFreeSlots(texts);
  // The line break is added only together with a description, so an empty one leaves no blank line
  // at the end of the body.
  if (!sources.empty()) body += "\n" + sources;

  ui::WidgetPtr action;
  // While a slot is being used, a spinner replaces the button, so the card offers nothing to press
  // a second time.
  if (page._freeSlotUsing) {
    action = ui::CircularProgressIndicator::create({.color = KorvelPalette::white, .strokeWidth = 3, .size = 28});
  } else {
    std::weak_ptr<SubscriptionPageState> weak = page.self();
    action = ui::SizedBox::create(
        {.width = std::numeric_limits<double>::infinity(),
         .height = 46,
         .child = ui::FilledButton::create(
             {.key = key(shared ? "shared-free-slot-offer-button" : "free-slot-offer-button"),
              .onPressed =
                  [weak] {
                    if (std::shared_ptr<SubscriptionPageState> p = weak.lock()) {
                      // The trailing underscore is needed because "using" is a C++ keyword.
                      toolkit::async::Task<void> using_ = useFreeSlotNow(p);
                      (void)using_;
                    }
                  },
              .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                       .foregroundColor = KorvelPalette::white,
                                       .cornerRadius = 12,
                                       .minWidth = 0,
                                       .minHeight = 46},
              .child = ui::Text::create(
                  {.data = texts.tr(shared ? "shared_add_vpn_to_slot" : "subscription_free_slot_offer_button"),
                   .style = partText(KorvelPalette::white, 15, ui::FontWeight::w600),
                   .textAlign = ui::TextAlign::center})})});
  }
  // Only the shared title receives the number of free slots.
  const std::string title =
      shared ? texts.tr("shared_free_slot_offer_title", {{"count", std::to_string(offered->available)}})
             : texts.tr("subscription_free_slot_offer_title");
  return ui::Container::create(
      {.key = key(shared ? "shared-free-slot-offer" : "free-slot-offer"),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::accent.withOpacity(0.5)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = ui::WidgetList{
                ui::Text::create({.data = title, .style = partText(KorvelPalette::white, 17, ui::FontWeight::w700)}),
                ui::SizedBox::create({.height = 6}),
                ui::Text::create({.data = std::move(body), .style = partText(KorvelPalette::muted, 14)}),
                ui::SizedBox::create({.height = 12}), std::move(action)}})});
}

ui::WidgetPtr buildOrdinaryPurchaseLocation(SubscriptionPageState& page, ui::BuildContext&) {
  if (!routeBannerShown(page)) return nullptr;
  const SubscriptionPageProps& props = page.props();
  std::vector<PurchaseRouteLeg> route;
  for (const SubscriptionRouteLeg& leg : props.selectedRoute) {
    route.push_back({.city = leg.city, .country = leg.country, .flag = leg.flag});
  }
  // The country for the direct option is passed on only when onHomeDirectCommit is set; without it
  // the banner gets none, even if the page knows one.
  PurchaseRouteBannerProps banner{.route = std::move(route),
                                  .locationLabel = props.selectedLocationLabel.value_or(""),
                                  .directCountry = props.onHomeDirectCommit ? page._purchaseHomeCountry : std::nullopt,
                                  .localDirect = page._homeDirect};
  // Both handlers are left unset while an order is in progress, so the route cannot be changed
  // from the banner during a payment.
  if (!page._storePurchasing && !page._webBusy) {
    std::weak_ptr<SubscriptionPageState> weak = page.self();
    banner.onLocalDirectChanged = [weak](bool on) {
      if (std::shared_ptr<SubscriptionPageState> p = weak.lock()) {
        // Both fields change in one rebuild, so no build sees the new choice without the mark that
        // it was made here.
        p->rebuild([&] {
          p->_homeDirect = on;
          p->_homeDirectTouched = true;
        });
      }
    };
    // The pop uses the page's context, so this goes through mountedPage instead of a plain lock,
    // which would prove only that the state object still exists.
    banner.onChange = [weak] {
      // Back to the location list, where the user picks another location.
      if (std::shared_ptr<SubscriptionPageState> p = SubscriptionPageState::mountedPage(weak)) {
        MyNavigator::pop(p->context());
      }
    };
  }
  return PurchaseRouteBanner::create(std::move(banner));
}

ui::WidgetPtr buildReferralSwitch(SubscriptionPageState& page, ui::BuildContext&) {
  if (!referralEligible(page)) return nullptr;
  std::weak_ptr<SubscriptionPageState> weak = page.self();
  // Unlike the route banner, the switch keeps its callback while a web payment runs and is locked
  // through the disabled flag instead.
  return ReferralBonusPayment::create({.balance = page._referralBalance,
                                       .total = referralTotal(page),
                                       .useBalance = page._useReferralBalance,
                                       .disabled = page._webBusy,
                                       .onChanged = [weak](bool on) {
                                         if (std::shared_ptr<SubscriptionPageState> p = weak.lock()) {
                                           p->rebuild([&] { p->_useReferralBalance = on; });
                                         }
                                       }});
}

}  // namespace korvel::app
