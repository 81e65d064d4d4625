/*
 * Builds the widgets of the free tariff on the subscription page: the tariff tabs, the scrolling
 * content with its country and route cards, and the bottom action bar. The builders read what they
 * show from the SubscriptionPageState and keep nothing between builds; a pick in a selector is
 * written back inside rebuild, which leads to a new build with the new values. The two cards are
 * linked through _freePolicy and _freeSelectedIds: choosing a country clears the route and lets
 * the defaults fill it again, while choosing an exit changes only the route. Buttons reach the
 * page through weak pointers and hand over to submitFreeOrder, freeUpsell, setTariff or
 * selectFreeTariff. While _freeSubmitting is set, the selectors and tabs get no handlers and the
 * connect button gives way to a spinner.
 */
#include "app/pages/subscription/free_order/free_order_view.h"

#include <algorithm>
#include <limits>

#include "app/features/free_tier/cards/free_facts.h"
#include "app/features/free_tier/cards/free_offer_cards.h"
#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/free_order/free_order.h"
#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/services/api/my_api.h"
#include "app/localization/catalog_names.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/checkout/page_parts/checkout_card.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/checkout/pending/checkout_action_bar.h"
#include "app/widgets/free_location_selector/free_location_selector.h"
#include "app/widgets/share/offer/shared_vpn_offer.h"
#include "app/widgets/home/free/free_offer_dialogs.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr text(std::string data, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.data = std::move(data), .style = partText(color, size, weight)});
}

ui::WidgetPtr card(const std::string& keyName, ui::WidgetList children) { return checkoutCard(key(keyName), std::move(children)); }

// Runs `change` on the page behind `weak` while it is mounted.
template <class Change>
std::function<void()> onPage(std::weak_ptr<SubscriptionPageState> weak, Change change) {
  // The widget tree can hold this callback longer than the page lives, so it owns only a weak
  // pointer. The lock keeps the page alive for the length of the call, and the mounted check
  // covers a page that still exists but has left the tree.
  return [weak, change] {
    if (std::shared_ptr<SubscriptionPageState> p = weak.lock(); p && p->mounted()) change(*p);
  };
}

// Starts the submission without waiting for it, so the button handlers return at once and get no
// result. The outcome shows up on a later build through _freeSubmitting, _freeProblem and
// _freeError.
void submit(SubscriptionPageState& page, bool takeover) {
  toolkit::async::Task<void> submitting = submitFreeOrder(page.self(), takeover);
  (void)submitting;
}

// Falls back to the id itself when the catalog has no such city, so a route always has something
// to show: an unknown id 42 becomes "42".
std::string locationLabel(const SubscriptionPageState& page, std::int64_t cityId) {
  for (const FreeVpnLocation& location : page._freeLocations) {
    if (location.cityId == cityId) return location.label;
  }
  return std::to_string(cityId);
}

// Shows one country, picked in this order: the policy chosen on the page, then the policy for the
// recommended country code, then a generic "your country" text. The recommended policy is used for
// display only and is not written to _freePolicy here.
ui::WidgetPtr directCard(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts) {
  std::optional<FreeDomesticPolicy> shown = page._freePolicy;
  if (!shown && page._freeCapabilities && page._freeCapabilities->recommendedCountryCode) {
    shown = freePolicyForCode(page, *page._freeCapabilities->recommendedCountryCode);
  }
  const std::string country = shown ? freeCountryName(shown->countryCode) : texts.tr("free_direct_your_country");
  ui::WidgetList column{
      ui::Row::create({.children = ui::WidgetList{
                           ui::Expanded::create({.child = text(texts.tr("free_direct_title"), KorvelPalette::white, 17,
                                                              ui::FontWeight::w700)}),
                           text(texts.tr("free_direct_badge"), KorvelPalette::accent, 12, ui::FontWeight::w600)}}),
      ui::SizedBox::create({.height = 6}),
      text(texts.tr("free_direct_text", {{"country", country}}), KorvelPalette::muted, 14),
      // Always on: the home country's sites stay direct on the free tier.
      ui::Row::create({.children = ui::WidgetList{ui::Expanded::create({.child = text(country, KorvelPalette::white, 15)}),
                                                  ui::Switch::create({.value = true, .onChanged = [](bool) {}})}})};
  // The "detected" line belongs to the recommended country alone, so it disappears as soon as the
  // user picks a different one.
  if (shown && page._freeCapabilities && page._freeCapabilities->recommendedCountryCode == shown->countryCode) {
    column.push_back(text(texts.tr("free_direct_detected", {{"country", country}}), KorvelPalette::caption, 13));
  }
  column.push_back(ui::SizedBox::create({.height = 10}));
  column.push_back(text(texts.tr("free_direct_label"), KorvelPalette::muted, 13));
  column.push_back(ui::SizedBox::create({.height = 6}));

  const std::vector<FreeDomesticPolicy> policies = allFreeDomesticPolicies(page);
  FreeLocationSelectorProps<std::string> selector{.key = key(kFreeOrderDirectSelectorKey),
                                                  .hint = texts.tr("free_direct_hint"),
                                                  .fieldLabel = texts.tr("free_direct_label")};
  // The selector gets a value only if the shown country is in this list; otherwise the value stays
  // unset and the hint is there to stand in for it.
  for (const FreeDomesticPolicy& policy : policies) {
    selector.items.push_back({policy.countryCode, freeCountryName(policy.countryCode)});
    selector.flagCodes.emplace_back(policy.countryCode, policy.countryCode);
    if (shown && shown->countryCode == policy.countryCode) selector.value = policy.countryCode;
  }
  // A submission in progress must keep the country it started with, so the selector then gets no
  // handler. The handler repeats the check because one created by an earlier build may still fire
  // after a submission has begun.
  if (!page._freeSubmitting) {
    std::weak_ptr<SubscriptionPageState> weak = page.self();
    // The policies are captured by value, so a pick is matched against the same list that filled
    // the menu. A code that is not in it changes nothing.
    selector.onChanged = [weak, policies](const std::string& code) {
      std::shared_ptr<SubscriptionPageState> p = weak.lock();
      if (!p || !p->mounted() || p->_freeSubmitting) return;
      for (const FreeDomesticPolicy& policy : policies) {
        if (policy.countryCode != code) continue;
        // The order matters: the new policy is stored first, the route chosen under the old one is
        // dropped, and only then do the defaults run, on the new policy and an empty route. One
        // rebuild covers all three steps, so no build sees the new country with the old route.
        p->rebuild([&] {
          p->_freePolicy = policy;
          p->_freeSelectedIds.clear();
          applyFreeOrderDefaults(*p);
        });
        return;
      }
    };
  }
  column.push_back(FreeLocationSelector<std::string>::create(std::move(selector)));
  column.push_back(ui::SizedBox::create({.height = 8}));
  column.push_back(text(texts.tr("free_direct_help"), KorvelPalette::dimCaption, 12));
  return card(kFreeOrderDirectCardKey, std::move(column));
}

// Shows the route and, if there are exits, a selector for the last point. The card has three
// states: no seats left, route still pending, and route known.
ui::WidgetPtr routeCard(SubscriptionPageState& page, const toolkit::l10n::Localizations& texts) {
  ui::WidgetList column{text(texts.tr("free_route_title"), KorvelPalette::white, 17, ui::FontWeight::w700),
                        ui::SizedBox::create({.height = 8})};
  const std::vector<FreeVpnLocation> exits = freeExits(page);
  std::weak_ptr<SubscriptionPageState> weak = page.self();
  // An empty exit list means "no seats" only once the catalog has loaded and holds locations.
  // Without the first two checks the error would flash up during loading, or appear when the
  // catalog itself is empty.
  if (!page._freeCatalogLoading && !page._freeLocations.empty() && exits.empty()) {
    FreeProblemCardProps noSeats{.message = texts.tr("free_error_free_no_seats"), .error = FreeVpnError{.reason = "free_no_seats"}};
    // The way out to the shared tariff is offered only when that tariff can be selected; otherwise
    // the card just shows the message.
    if (sharedSelectable(page)) {
      noSeats.onShared = onPage(weak, [](SubscriptionPageState& p) { freeUpsell(p, true, "no_seats_shared"); });
    }
    column.push_back(ui::Container::create({.key = key("free-order-no-seats"), .child = FreeProblemCard::create(std::move(noSeats))}));
    return card(kFreeOrderRouteCardKey, std::move(column));
  }
  // In this list the last id is the exit, and with two ids the first is the entry. The code below
  // and the selector's handler both rely on that order.
  const std::vector<int>& route = page._freeSelectedIds;
  std::optional<std::int64_t> shownExit;
  if (!route.empty()) {
    shownExit = route.back();
  } else if (!exits.empty()) {
    // With no route chosen yet, the first available exit is previewed. It is not stored in
    // _freeSelectedIds by this build.
    shownExit = exits.front().cityId;
  }
  std::string routeText;
  // With ids {7, 12} labelled "A" and "B" the text is "A → B"; with {12} alone it is "B". If
  // neither a route nor an exit exists, shownExit stays empty and the pending text is used.
  if (route.size() == 2) routeText = locationLabel(page, route.front()) + " → ";
  if (shownExit) routeText += locationLabel(page, *shownExit);
  column.push_back(text(shownExit ? texts.tr("free_route_auto", {{"route", routeText}}) : texts.tr("free_route_auto_pending"),
                        KorvelPalette::muted, 14));
  if (!exits.empty()) {
    FreeLocationSelectorProps<std::int64_t> selector{.key = key(freeOrderExitSelectorKey(page)),
                                                     .value = shownExit,
                                                     .fieldLabel = texts.tr("free_exit_label")};
    for (const FreeVpnLocation& exit : exits) selector.items.push_back({exit.cityId, exit.label});
    // Flags are given for the whole catalog and not just for the exits, so this list can be longer
    // than the list of items.
    for (const FreeVpnLocation& location : page._freeLocations) {
      selector.flagCodes.emplace_back(location.cityId, location.countryCode);
    }
    if (!page._freeSubmitting) {
      selector.onChanged = [weak](const std::int64_t& chosen) {
        std::shared_ptr<SubscriptionPageState> p = weak.lock();
        if (!p || !p->mounted() || p->_freeSubmitting) return;
        const int id = static_cast<int>(chosen);
        p->rebuild([&] {
          // A two-point route keeps its entry unless the new exit is that entry.
          std::vector<int> next;
          // From {7, 12}, picking 15 gives {7, 15}, while picking 7 gives {7}, since a route must
          // not enter and leave at the same city. From {12}, picking 15 gives {15}.
          if (p->_freeSelectedIds.size() == 2 && p->_freeSelectedIds.front() != id) next.push_back(p->_freeSelectedIds.front());
          next.push_back(id);
          p->_freeSelectedIds = std::move(next);
        });
      };
    }
    column.push_back(ui::SizedBox::create({.height = 10}));
    column.push_back(text(texts.tr("free_exit_label"), KorvelPalette::muted, 13));
    column.push_back(ui::SizedBox::create({.height = 6}));
    column.push_back(FreeLocationSelector<std::int64_t>::create(std::move(selector)));
  }
  return card(kFreeOrderRouteCardKey, std::move(column));
}

}  // namespace

// Joins the route ids with commas and appends the country: ids {7, 12} with country "de" give the
// prefix followed by "7,12:de", and no route with no policy gives the prefix followed by ":". The
// key therefore changes with the route and the country, so the selector gets a new identity
// whenever either one does.
std::string freeOrderExitSelectorKey(const SubscriptionPageState& page) {
  std::string selectorKey = kFreeOrderExitSelectorPrefix;
  for (std::size_t i = 0; i < page._freeSelectedIds.size(); ++i) {
    selectorKey += (i ? "," : "") + std::to_string(page._freeSelectedIds[i]);
  }
  return selectorKey + ":" + (page._freePolicy ? page._freePolicy->countryCode : std::string());
}

// Returns the code unchanged when no name is known for it in the current language.
std::string freeCountryName(const std::string& code) {
  return countryNameForCode(code, MyAPI::languageCode()).value_or(code);
}

ui::WidgetPtr buildSharedVpnOffer(SubscriptionPageState& page, ui::BuildContext&) {
  const bool selectable = sharedSelectable(page);
  const bool freeOffered = freeChoiceEligible(page);
  // Returns nullptr when there is nothing to switch between. A page already on the shared or free
  // tariff keeps its tabs even if that tariff is no longer on offer, so the user still has a way
  // back.
  if (!page._sharedTier && !selectable && !freeOffered && !page._freeTariff) return nullptr;
  const bool busy = page._webBusy || page._storePurchasing || page._freeSubmitting;
  std::weak_ptr<SubscriptionPageState> weak = page.self();
  // An undecided _webRoute counts as store checkout, as storeRoute does in the tariff switch.
  SharedVpnOfferProps tabs{.sharedSelected = page._sharedTier,
                           .freeSelected = page._freeTariff,
                           .sharedSelectable = selectable,
                           .storeCheckout = !page._webRoute.value_or(false),
                           .discountPercent = pageSharedDiscountPercent(page),
                           .freeLimits = page._freeCapabilities ? page._freeCapabilities->limits : std::nullopt};
  // During a payment or a free submission the tabs are still drawn but get no handlers, so the
  // tariff cannot change under a running order.
  if (!busy) {
    tabs.onTariff = [weak](bool shared) {
      if (std::shared_ptr<SubscriptionPageState> p = weak.lock(); p && p->mounted()) setTariff(*p, shared, "checkout");
    };
    // The free tab also responds when free is already the tariff but no longer offered.
    // selectFreeTariff checks the consumer and the busy flags again when it is tapped.
    if ((freeOffered || page._freeTariff) && page._consumerCurrent()) {
      tabs.onFree = [weak] {
        if (std::shared_ptr<SubscriptionPageState> p = weak.lock(); p && p->mounted()) selectFreeTariff(*p);
      };
    }
  }
  return SharedVpnOffer::create(std::move(tabs));
}

// Returns the content as a flat list in display order, spacers included. Limits and prices stay
// nullopt until the capabilities are there and are passed on that way, so the blocks must cope
// with missing values.
std::vector<ui::WidgetPtr> buildFreeOrderContent(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::weak_ptr<SubscriptionPageState> weak = page.self();
  const std::optional<FreeVpnLimits> limits = page._freeCapabilities ? page._freeCapabilities->limits : std::nullopt;

  const std::optional<FreeUpsell> prices = page._freeCapabilities ? page._freeCapabilities->upsell : std::nullopt;
  // The target strings only label the analytics event. The personal and trial buttons both lead to
  // the personal tariff, where setTariff works out by itself whether a trial is selected. The
  // shared and trial handlers are set only when those choices exist.
  FreeUpsellCardProps upsell{.upsell = prices,
                             .speedMbps = 400,
                             .onPersonal = onPage(weak, [](SubscriptionPageState& p) { freeUpsell(p, false, "personal"); })};
  if (sharedSelectable(page)) {
    upsell.onShared = onPage(weak, [](SubscriptionPageState& p) { freeUpsell(p, true, "shared"); });
  }
  if (page.props().trialOffer) {
    upsell.onTrial = onPage(weak, [](SubscriptionPageState& p) { freeUpsell(p, false, "trial"); });
  }
  return {FreeFactsBlock::create({.limits = limits}),
          ui::SizedBox::create({.height = 12}),
          directCard(page, texts),
          ui::SizedBox::create({.height = 12}),
          routeCard(page, texts),
          ui::SizedBox::create({.height = 12}),
          FreeUpsellCard::create(std::move(upsell)),
          ui::SizedBox::create({.height = 12}),
          FreeTariffComparison::create({.limits = limits, .sharedPrice = prices ? prices->sharedMonthSum() : std::nullopt,
                                        .personalPrice = prices ? prices->personalMonthSum() : std::nullopt}),
          ui::SizedBox::create({.height = 12})};
}

// Puts together the bottom bar: the connect button or spinner, the last problem if there is one,
// and the legal links when the screen is tall enough.
ui::WidgetPtr buildFreeActionBar(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::weak_ptr<SubscriptionPageState> weak = page.self();
  const std::optional<FreeVpnLimits> limits = page._freeCapabilities ? page._freeCapabilities->limits : std::nullopt;
  const double height = ui::MediaQuery::of(context).size.height;

  ui::WidgetPtr primary;
  // The spinner replaces the button entirely, so a second tap cannot start another submission from
  // here.
  if (page._freeSubmitting) {
    primary = ui::Center::create({.child = ui::CircularProgressIndicator::create({.color = KorvelPalette::white, .size = 32})});
  } else {
    primary = ui::SizedBox::create(
        {.width = std::numeric_limits<double>::infinity(),
         .height = 50,
         .child = ui::FilledButton::create(
             {.key = key(kFreeOrderSubmitKey),
              .onPressed = onPage(weak, [](SubscriptionPageState& p) { submit(p, false); }),
              .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                       .foregroundColor = KorvelPalette::white,
                                       .cornerRadius = 12,
                                       .minWidth = 0,
                                       .minHeight = 50},
              .child = text(texts.tr("free_action_connect"), KorvelPalette::white, 16, ui::FontWeight::w600)})});
  }

  ui::WidgetPtr problem;
  // Message and error are needed together: one is the text shown, the other tells the card what
  // kind of failure it is.
  if (page._freeProblem && page._freeError) {
    FreeProblemCardProps props{.message = *page._freeProblem, .error = *page._freeError};
    // Takeover sends the order again with the flag set. The same flag makes freeOrderWantsPreOffer
    // answer false, so it does not ask for the offer dialog.
    props.onTakeover = onPage(weak, [](SubscriptionPageState& p) { submit(p, true); });
    props.onEnableNotifications = onPage(weak, [](SubscriptionPageState& p) {
      toolkit::async::Task<void> enabling = enableCheckoutFreeNotificationsAndSubmit(p.self());
      (void)enabling;
    });
    if (sharedSelectable(page)) {
      props.onShared = onPage(weak, [](SubscriptionPageState& p) { freeUpsell(p, true, "error_shared"); });
    }
    // Signing in is not done here: the page closes with the result false and leaves the next step
    // to whoever opened it.
    props.onSignIn = onPage(weak, [](SubscriptionPageState& p) { MyNavigator::pop(p.context(), false); });
    props.onRetry = onPage(weak, [](SubscriptionPageState& p) { submit(p, false); });
    // Caps the height and lets a long message scroll inside it, so the problem cannot push the
    // button off a small screen. At a height of 639 the cap is 120 and the links below are
    // dropped; at 640 it is 220 and they are shown.
    problem = ui::ConstrainedBox::create(
        {.key = key(kFreeOrderErrorKey),
         .constraints = ui::BoxConstraints(0, std::numeric_limits<double>::infinity(), 0, height < 640 ? 120 : 220),
         .child = ui::SingleChildScrollView::create({.child = FreeProblemCard::create(std::move(props))})});
  }

  // The rate in the summary reads 0 as long as no limits are known.
  return CheckoutActionBar::create(
      {.centered = true,
       .summary = texts.tr("free_summary_bar", {{"rate", std::to_string(limits ? limits->rateMbps : 0)}}),
       .amount = texts.tr("free_no_payment"),
       .primary = std::move(primary),
       .extra = std::move(problem),
       .links = height >= 640 ? legalLinks(page, context) : nullptr});
}

}  // namespace korvel::app
