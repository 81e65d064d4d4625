/*
 * Builds the whole free page from its state and keeps nothing between builds. The flags for
 * loading, sign-in and load error, and then the readiness of the capabilities, decide between
 * notices and the form with its bottom bar. Taps leave through callbacks that start the connect,
 * upgrade, load and route functions; these change the page state, and the next build shows the
 * result. The helpers of the form read page.capabilities without a check, so they may run only
 * after ready() has returned true.
 */
#include "app/pages/free_tier/view/free_vpn_view.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/features/free_tier/cards/free_facts.h"
#include "app/features/free_tier/cards/free_first_hour_offer_card.h"
#include "app/features/free_tier/cards/free_offer_cards.h"
#include "app/features/free_tier/cards/free_period_status_card.h"
#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/features/free_tier/cards/free_unavailable_panel.h"
#include "app/features/free_tier/free_offer_rules.h"
#include "app/models/free_tier/free_fact_texts.h"
#include "app/pages/free_tier/connect/free_vpn_connect.h"
#include "app/pages/free_tier/connect/free_vpn_upgrade.h"
#include "app/pages/free_tier/load/free_vpn_load.h"
#include "app/pages/free_tier/route/free_route.h"
#include "app/pages/free_tier/route/free_route_edits.h"
#include "app/pages/free_tier/view/free_country_name.h"
#include "app/pages/free_tier/view/free_vpn_view_parts.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/free_location_selector/free_location_selector.h"
#include "app/widgets/home/free/free_offer_dialogs.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/focus/focus_traversal_group.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using free_view::act;
using free_view::edit;
using free_view::text;
using toolkit::async::Task;

namespace {

using Texts = toolkit::l10n::Localizations;

// Starts the release and returns at once. Nobody awaits the task here, so its outcome has to reach
// the user through the page state.
void runRelease(FreeVpnPageState& page) {
  Task<void> releasing = release(page.self());
  (void)releasing;
}

// The target is a label naming the place of the tap, such as "shared" or "error_compare". It is
// moved into the callback, which runs long after the caller's string is gone.
std::function<void()> upgradeAction(FreeVpnPageState& page, bool shared, std::string target) {
  return act(page, [shared, target = std::move(target)](FreeVpnPageState& p) { upgrade(p, shared, target); });
}
std::function<void()> personalAction(FreeVpnPageState& page, std::string target) {
  return act(page, [target = std::move(target)](FreeVpnPageState& p) { upgradePersonal(p, target); });
}
// Like personalAction, but carries a promo code along. The code is fixed when the card is built,
// so the tap uses the same one the card was made with.
std::function<void()> promoAction(FreeVpnPageState& page, std::string promo, std::string target) {
  return act(page, [promo = std::move(promo), target = std::move(target)](FreeVpnPageState& p) {
    upgradePersonalWithPromo(p, promo, target);
  });
}
std::function<void()> signInAction(FreeVpnPageState& page) {
  return act(page, [](FreeVpnPageState& p) {
    Task<void> signing = signIn(p.self());
    (void)signing;
  });
}

// Absent capabilities count as not ready, so a finished load that brought none leads to the
// unavailable view and never to the form.
bool ready(const FreeVpnPageState& page) { return page.capabilities && page.capabilities->ready(); }
// Here absent capabilities give false, that is, offers are not suppressed. Both callers run within
// the form, where the capabilities are present.
bool suppressed(const FreeVpnPageState& page) {
  return page.capabilities && page.capabilities->isUpsellSuppressedFor();
}

// The error is built here from a fixed reason, so the view does not depend on page.problem.
// Sign-in is the only action handed to the card.
ui::WidgetPtr signedOutView(FreeVpnPageState& page, const Texts& texts) {
  return FreePanel::create(
      {.children = {text(texts.tr("free_sign_in_title"), 18, KorvelPalette::white, ui::FontWeight::w700),
                    FreeProblemCard::create({.message = texts.tr("free_error_free_sign_in_required"),
                                             .error = FreeVpnError{.reason = "free_sign_in_required"},
                                             .onSignIn = signInAction(page)})}});
}

// Reads page.loadError without a check, so call it only while the error is set.
ui::WidgetPtr loadErrorView(FreeVpnPageState& page, const Texts& texts) {
  return FreeProblemCard::create({.message = page.loadError->describe(page.capabilities, texts),
                                  .error = page.loadError,
                                  .onRetry = act(page, [](FreeVpnPageState& p) {
                                    // The flags are reset before the load starts, and in one
                                    // update: the error goes and the progress line comes in the
                                    // same build. Without this step the old error would stay on
                                    // screen during the new attempt.
                                    p.update([&] {
                                      p.loading = true;
                                      p.loadError.reset();
                                    });
                                    startLoad(p);
                                  })});
}

// Unlike the form's helpers this one must cope with absent capabilities, since ready() is false
// for them too. The blocked reason picks the paid route: after "free_period_expired" the button
// leads to the personal plan, and for any other reason, or none, to the general upgrade.
ui::WidgetPtr unavailableView(FreeVpnPageState& page) {
  const bool expired = page.capabilities && page.capabilities->blockedReason == "free_period_expired";
  return FreeUnavailablePanel::create({.capabilities = page.capabilities,
                                       .upsell = page._upsell(),
                                       .onSeePaid = expired ? personalAction(page, "unavailable")
                                                            : upgradeAction(page, false, "unavailable"),
                                       .onShared = upgradeAction(page, true, "unavailable_shared"),
                                       .routeLabel = savedRouteLabel(page)});
}

// The limits may be absent even when the capabilities are ready, so they are passed on as an
// optional and not unpacked here.
ui::WidgetPtr intro(const FreeVpnPageState& page, const Texts& texts) {
  const std::optional<FreeVpnLimits>& limits = page.capabilities->limits;
  return FreePanel::create(
      {.children = {text(texts.tr("free_tagline"), 18, KorvelPalette::white, ui::FontWeight::w700),
                    text(freeOfferSubtitle(texts, limits), 14, KorvelPalette::muted),
                    FreeFactsBlock::create({.limits = limits, .showChips = true}),
                    text(texts.tr("free_one_device_note"), 12, KorvelPalette::dimCaption, ui::FontWeight::w400,
                         "free-one-device")}});
}

// The first-hour offer while it runs, else the usage offer when it is due.
ui::WidgetPtr offerCard(FreeVpnPageState& page) {
  // Null means "no card", and form leaves it out. A suppressed upsell ends the function before
  // either offer is considered.
  if (suppressed(page)) return nullptr;
  const std::optional<FreeVpnLimits>& limits = page.capabilities->limits;
  const std::optional<FreeUpsell> upsell = page._upsell();
  // The time comes from the executor's clock and not straight from the system, so a run on a clock
  // of its own sees matching deadlines. It is read once, so both offer rules below judge the same
  // moment.
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  // The limits' own value wins, then the upsell's, then the built-in default. Code and discount go
  // through this chain separately, so they can come from different sources: limits with a code but
  // no discount give their code together with the upsell's percentage.
  std::string promo = kFreeDefaultPromoCode;
  if (limits && limits->firstHourPromoCode) {
    promo = *limits->firstHourPromoCode;
  } else if (upsell) {
    promo = upsell->firstHourPromoCode;
  }
  std::int64_t discount = kFreeDefaultDiscountPct;
  if (limits && limits->firstHourDiscountPct) {
    discount = *limits->firstHourDiscountPct;
  } else if (upsell) {
    discount = upsell->firstHourDiscountPct;
  }
  // The first-hour offer is tested first because it has a deadline; while that exists, the usage
  // offer is held back even if it is due, so at most one offer card is shown.
  if (const std::optional<time::WallTime> deadline = freeFirstHourOfferDeadline(limits, upsell, now)) {
    return FreeFirstHourOfferCard::create({.deadline = *deadline,
                                           .onPersonal = promoAction(page, promo, "first_hour_personal"),
                                           .onShared = upgradeAction(page, true, "first_hour_shared"),
                                           .promoCode = promo,
                                           .discountPct = discount,
                                           .upsell = upsell});
  }
  if (shouldShowFreeUsageUpsell(limits, upsell, now)) {
    // The promo code found above is reused here, so the usage offer leads to the personal plan
    // with the same code as the first-hour offer would. The discount is not passed to this card.
    return FreeUsageUpsellCard::create({.onPersonal = promoAction(page, promo, "usage_personal"),
                                        .onShared = upgradeAction(page, true, "usage_shared"),
                                        .upsell = upsell});
  }
  return nullptr;
}

// The card of the home country's direct sites: shown on, locked.
ui::WidgetPtr directCard(const Texts& texts, const std::string& country) {
  // The switch has a handler that does nothing, where other controls on this page get an empty one
  // to look disabled. With its value fixed to true, a tap leaves it on.
  return ui::Container::create(
      {.padding = ui::EdgeInsets::all(12),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::base.withAlpha(0x80),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Row::create(
           {.children = {ui::Expanded::create(
                             {.child = ui::Column::create(
                                  {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                   .children = {ui::Row::create(
                                                    {.children = {ui::Flexible::create(
                                                                      {.child = text(texts.tr("free_direct_title"), 15,
                                                                                     KorvelPalette::white,
                                                                                     ui::FontWeight::w700)}),
                                                                  ui::SizedBox::create({.width = 8}),
                                                                  text(texts.tr("free_direct_badge"), 12,
                                                                       KorvelPalette::accent, ui::FontWeight::w600)}}),
                                                ui::SizedBox::create({.height = 4}),
                                                text(texts.tr("free_direct_text", {{"country", country}}), 13,
                                                     KorvelPalette::muted)}})}),
                         // Always on: the home country's sites stay direct on the free tier.
                         ui::Switch::create({.key = freeKey("free-direct-switch"), .value = true, .onChanged = [](bool) {}})}})});
}

// Shows which country's sites stay direct and lets the user change it. Without a policy the home
// code is empty: the card then speaks of "your country" in general words and the selector shows
// its hint in place of a value.
ui::WidgetPtr homeCountryPanel(FreeVpnPageState& page, const Texts& texts) {
  const std::string home = page.domesticPolicy ? page.domesticPolicy->countryCode : std::string();
  const std::string country = home.empty() ? texts.tr("free_direct_your_country")
                                           : freeCountryName(texts, home, page.countryPresets);
  ui::WidgetList children{directCard(texts, country)};
  // The "detected" note appears only while the chosen country is the recommended one. With "DE"
  // recommended it shows for home "DE" and goes away once the user picks "RU".
  if (!home.empty() && page.capabilities->recommendedCountryCode == home) {
    children.push_back(text(texts.tr("free_direct_detected", {{"country", country}}), 13, KorvelPalette::caption));
  }
  // A copy, because the callback below keeps the list. The selector reports only a country code,
  // and the callback needs the whole policy that was on offer under that code when the selector
  // was built.
  const std::vector<FreeDomesticPolicy> policies = page._directPolicies();
  FreeLocationSelectorProps<std::string> selector{.key = freeKey("free-direct-country"),
                                                  .hint = texts.tr("free_direct_hint"),
                                                  .fieldLabel = texts.tr("free_direct_label")};
  for (const FreeDomesticPolicy& policy : policies) {
    selector.items.push_back({policy.countryCode, freeCountryName(texts, policy.countryCode, page.countryPresets)});
    // For countries the item's value is itself the flag code, so both halves of the pair are the
    // same.
    selector.flagCodes.emplace_back(policy.countryCode, policy.countryCode);
  }
  if (!home.empty()) selector.value = home;
  if (!page.busy) {
    std::weak_ptr<FreeVpnPageState> weak = page.self();
    selector.onChanged = [weak, policies](const std::string& code) {
      std::shared_ptr<FreeVpnPageState> alive = weak.lock();
      if (!alive || !alive->mounted()) return;
      // A code that matches no policy changes nothing. The lookup runs over the captured list, so
      // it does not depend on what the page holds by then.
      for (const FreeDomesticPolicy& policy : policies) {
        if (policy.countryCode == code) alive->update([&] { chooseHomeCountry(*alive, policy); });
      }
    };
  }
  children.push_back(text(texts.tr("free_direct_label"), 13, KorvelPalette::muted));
  children.push_back(FreeLocationSelector<std::string>::create(std::move(selector)));
  children.push_back(text(texts.tr("free_direct_help"), 12, KorvelPalette::dimCaption));
  return FreePanel::create({.children = std::move(children)});
}

ui::WidgetPtr upsellCard(FreeVpnPageState& page) {
  const FreeUIPolicy& policy = page.capabilities->uiPolicy;
  std::function<void()> trial;
  // The trial handler is set only when the capabilities' own upsell says a trial is available;
  // otherwise it stays empty and the card gets no trial action.
  if (page.capabilities->upsell && page.capabilities->upsell->trialAvailable) trial = personalAction(page, "trial");
  return FreeUpsellCard::create({.upsell = page._upsell(),
                                 .speedMbps = policy.upsellSpeedMbps,
                                 .onShared = upgradeAction(page, true, "shared"),
                                 .onPersonal = personalAction(page, "personal"),
                                 .onTrial = std::move(trial)});
}

// The button is disabled while the page is busy, so a deletion cannot start in the middle of a
// connect or release. A tap leads to confirmDeleteVpn and not straight to a deletion.
ui::WidgetPtr deleteButton(FreeVpnPageState& page, const Texts& texts) {
  std::function<void()> onPressed;
  if (!page.busy) {
    onPressed = act(page, [](FreeVpnPageState& p) {
      Task<void> deleting = confirmDeleteVpn(p.self());
      (void)deleting;
    });
  }
  return TvFocusRing::create(
      {.borderRadius = 12,
       .child = ui::OutlinedButton::create(
           {.key = freeKey(kFreeDeleteKey),
            .onPressed = std::move(onPressed),
            .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::warning,
                                     .borderColor = KorvelPalette::warning,
                                     .cornerRadius = 12,
                                     .minWidth = 10000,
                                     .minHeight = 48},
            .child = ui::Row::create(
                {.mainAxisSize = ui::MainAxisSize::min,
                 .children = {ui::Icon::create({.icon = AppIcons::deleteOutline, .size = 20, .color = KorvelPalette::warning}),
                              ui::SizedBox::create({.width = 8}),
                              text(texts.tr("free_delete_confirm"), 14, KorvelPalette::warning, ui::FontWeight::w600)}})})});
}

// Lists the form's sections in their order on screen. Call it only when ready(page) is true:
// intro, homeCountryPanel and others read the capabilities unchecked. Optional sections are left
// out here, so the list holds no null entries.
ui::WidgetList form(FreeVpnPageState& page, ui::BuildContext& context, const Texts& texts) {
  ui::WidgetList items{intro(page, texts)};
  const std::optional<FreeVpnLimits>& limits = page.capabilities->limits;
  if (limits && limits->freeDaysLeft) {
    items.push_back(FreePeriodStatusCard::create({.limits = *limits,
                                                  .onShared = upgradeAction(page, true, "period_shared"),
                                                  .onPersonal = personalAction(page, "period_personal"),
                                                  .routeLabel = savedRouteLabel(page),
                                                  .upsell = page._upsell()}));
  }
  // The widget is tested inside the condition because offerCard returns null when no offer is due.
  if (ui::WidgetPtr offer = offerCard(page)) items.push_back(std::move(offer));
  items.push_back(homeCountryPanel(page, texts));
  const FreeUIPolicy& policy = page.capabilities->uiPolicy;
  // Two switches must agree: the user's offers are not suppressed and the policy turns the card
  // on. This governs only the upsell card; the buttons for paid plans on the period card stay.
  const bool upsellShown = !suppressed(page) && policy.upsellCardEnabled;
  // Any position other than "bottom", an unknown word included, puts the card above the route
  // panel. The test after the panel is the exact opposite, so the card appears once.
  if (upsellShown && policy.upsellCardPosition != "bottom") items.push_back(upsellCard(page));
  items.push_back(FreePanel::create({.children = freeRouteChildren(page, context)}));
  if (upsellShown && policy.upsellCardPosition == "bottom") items.push_back(upsellCard(page));
  items.push_back(FreeTariffComparison::create({.limits = limits}));
  // Deleting is offered only when a saved configuration has been loaded.
  if (page.savedLoaded) items.push_back(deleteButton(page, texts));
  return items;
}

// The fixed bar under the form: a notice or a problem, then the one main button, which connects or
// disconnects depending on the state.
ui::WidgetPtr bottomBar(FreeVpnPageState& page, const Texts& texts) {
  // True when the free connection is active and the form still matches what was saved. Editing a
  // setting while connected makes it false, so the button turns from "disconnect" to "connect" and
  // applies the new settings.
  const bool saved = page._freeActive() && page._settingsSaved();
  // Valid settings are needed only for connecting. A saved, active connection can be ended even if
  // the form would no longer pass the check, for example when its exit has become invalid.
  const bool enabled = page.current() && !page.busy && (saved || page._validSettings());
  ui::WidgetList children;
  // A problem takes the notice's place, so the two are never stacked above the button.
  if (!page.problemText && page.notice) {
    // The live region lets a screen reader announce a notice that changes while the focus is
    // elsewhere.
    children.push_back(ui::Semantics::create(
        {.liveRegion = true,
         .child = ui::Center::create({.child = ui::Text::create(
                                          {.key = freeKey(kFreeNoticeKey),
                                           .data = *page.notice,
                                           .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                                  .fontFamily = KorvelPalette::kFontFamily,
                                                                  .fontSize = 14},
                                           .textAlign = ui::TextAlign::center})})}));
    children.push_back(ui::SizedBox::create({.height = 8}));
  }
  if (page.problemText) {
    // The text can be set without a problem object; the reason is then empty and matches none of
    // the comparisons below, so neither retry nor notifications gets a handler.
    const std::string reason = page.problem ? page.problem->reason : std::string();
    std::function<void()> retry;
    // Retry is offered for just these three reasons, and only without a problem detail. For
    // "free_no_seats", say, the handler stays empty and the card gets no retry action.
    if (!page.problemDetail &&
        (reason == "free_connect_unconfirmed" || reason == "free_network" || reason == "free_domestic_profile_mismatch")) {
      retry = act(page, [](FreeVpnPageState& p) { startConnect(p); });
    }
    std::function<void()> notifications;
    // This reason has its own way out: the action turns notifications on and then connects, so the
    // user need not press the main button again.
    if (reason == "free_notifications_required") {
      notifications = act(page, [](FreeVpnPageState& p) {
        Task<void> enabling = enableNotificationsAndConnect(p.self());
        (void)enabling;
      });
    }
    // The bar sits outside the scrolling form and takes its height from it. The limit with a
    // scroll view of its own keeps a long problem text from pushing the form off a small screen.
    children.push_back(ui::ConstrainedBox::create(
        {.constraints = ui::BoxConstraints{.maxHeight = 260},
         .child = ui::SingleChildScrollView::create(
             {.child = FreeProblemCard::create({.message = *page.problemText,
                                                .error = page.problem,
                                                .onTakeover = act(page, [](FreeVpnPageState& p) { startConnect(p, true); }),
                                                .onEnableNotifications = std::move(notifications),
                                                .onShared = upgradeAction(page, true, "error_shared"),
                                                .onCompare = upgradeAction(page, false, "error_compare"),
                                                .onSignIn = signInAction(page),
                                                .onRetry = std::move(retry)})})}));
    children.push_back(ui::SizedBox::create({.height = 8}));
  }
  // Busy is tested first, so during a release the label reads "wait" and not "disconnect".
  const std::string label = texts.tr(page.busy ? "free_wait" : saved ? "free_action_disconnect" : "free_action_connect");
  // The callback captures saved by value, so a tap does what the label promised when the button
  // was drawn, even if the state has changed since.
  ui::WidgetPtr button = PrimaryTextButton::create(
      {.key = freeKey(kFreePrimaryKey),
       .label = label,
       .onPressed = enabled ? act(page, [saved](FreeVpnPageState& p) {
         if (saved) {
           runRelease(p);
         } else {
           startConnect(p);
         }
       })
                            : std::function<void()>()});
  // An empty handler alone is not relied on to disable the button. The wrappers dim it, keep it
  // out of pointer input and focus traversal, which matters for a TV remote, and tell screen
  // readers that it is a disabled button.
  if (!enabled) {
    button = ui::Semantics::create(
        {.button = true,
         .enabled = false,
         .child = ui::FocusTraversalGroup::create(
             {.descendantsAreFocusable = false,
              .child = ui::IgnorePointer::create(
                  {.child = ui::Opacity::create({.opacity = 0.45, .child = std::move(button)})})})});
  }
  children.push_back(ui::Center::create({.child = std::move(button)}));
  return ui::Container::create(
      {.padding = ui::EdgeInsets::fromLTRB(16, 10, 16, 16),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::base.withAlpha(0xE6)},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

}  // namespace

// Decides which sections the page shows, spaces them and puts them between the app bar and the
// bottom bar. It only reads the state; changes happen later, in the callbacks.
ui::WidgetPtr buildFreeVpnPage(FreeVpnPageState& page, ui::BuildContext& context) {
  const Texts& texts = ui::Localizations::of(context);
  ui::WidgetList sections;
  if (page.loading) {
    sections.push_back(ui::LinearProgressIndicator::create({.key = freeKey("free-loading"), .minHeight = 3}));
  }
  // Unavailable view and form both wait for a finished load without sign-in or load trouble.
  // During loading, absent capabilities therefore show as the progress line and not as
  // "unavailable".
  const bool settled = !page.loading && !page.signedOut && !page.loadError;
  if (page.signedOut) sections.push_back(signedOutView(page, texts));
  if (page.loadError) sections.push_back(loadErrorView(page, texts));
  if (settled && !ready(page)) sections.push_back(unavailableView(page));
  const bool showForm = settled && ready(page);
  if (showForm) {
    for (ui::WidgetPtr& item : form(page, context, texts)) sections.push_back(std::move(item));
  }
  // Gaps go between sections, never before the first or after the last: three sections get two
  // gaps. Null sections are skipped before the gap is added, so they leave no double space.
  ui::WidgetList spaced;
  for (ui::WidgetPtr& section : sections) {
    if (!section) continue;
    if (!spaced.empty()) spaced.push_back(ui::SizedBox::create({.height = 14}));
    spaced.push_back(std::move(section));
  }

  // The lookup may find no navigator, for example when the page is built outside one; the back
  // button then does nothing.
  ui::NavigatorState* navigator = ui::Navigator::maybeOf(context);
  ui::WidgetList column{
      // The plan's name is the page's title, in the middle of the bar like every page's.
      KorvelAppBar::create({.leading = PrimaryIconButton::create({.key = freeKey(FreeVpnPage::kBackKey),
                                                                  .icon = ui::Icons::arrowBack,
                                                                  .onPressed = [navigator] {
                                                                    if (navigator) navigator->maybePop();
                                                                  }}),
                            .title = AppBarTitleText::create({.text = "FREE"})}),
      ui::Expanded::create({.child = ui::FocusTraversalGroup::create(
                                {.child = ui::SingleChildScrollView::create(
                                     {.padding = ui::EdgeInsets::fromLTRB(16, 8, 16, 24),
                                      .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                   .children = std::move(spaced)})})})})};
  // Added after the expanded scroll area, so the button stays in view however far the form is
  // scrolled. Without the form there is nothing to connect, and the bar is left out.
  if (showForm) column.push_back(bottomBar(page, texts));
  return PrimaryBackground::create(
      {.key = freeKey(FreeVpnPage::kPageKey),
       .type = BgType::simple,
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(column)})});
}

}  // namespace korvel::app
