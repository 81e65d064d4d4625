/*
 * Turns the limits of a free period into a tinted panel with a badge, a bar and explanatory lines.
 * The figures are worked out first in FreePeriodProgress::of, and build then picks the tint, texts
 * and buttons from that result. Three states drive the look: unlocked, expiring and running, where
 * unlocked rules out expiring. The referral line and the two offers take their details from the
 * props and appear only while the period is not unlocked. Nothing is kept between builds, so equal
 * limits give equal figures.
 */
#include "app/features/free_tier/cards/free_period_status_card.h"

#include <algorithm>

#include "app/features/free_tier/offers/free_personal_offer.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/service_status_colors.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The key holds the text as a std::string and not the pointer, so the same name makes an equal key
// on the next build.
ui::KeyRef keyOf(const char* key) { return ui::ValueKey<std::string>::make(key); }

// The accent violet of a running free period, and the light red of an ending one's badge.
constexpr ui::Color kActiveViolet{0xFF9B8CFF};
constexpr ui::Color kExpiringBadgeText{0xFFFFB3B3};

// The fill is the tint thinned to 18 %, which lets one colour serve as both fill and text. The
// text colour is still a parameter of its own because the expiring badge pairs its tint with a
// lighter red.
ui::WidgetPtr badge(const std::string& label, ui::Color tint, ui::Color text) {
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3})),
      .decoration = ui::BoxDecoration{.color = tint.withOpacity(0.18),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(8))},
      .child = freeText(label, 11, text, ui::FontWeight::w700),
  });
}

}  // namespace

// The order matters: the days left fall back on out.period, so the period has to be settled first.
// With periodDays 0 and no freeDaysLeft, both end up at the default.
FreePeriodProgress FreePeriodProgress::of(const FreeVpnLimits& limits) {
  FreePeriodProgress out;
  out.unlocked = limits.freeUnlockedByPaid;
  // A value below 1 must not get past this line, since the period is the divisor of the bar's fill
  // and the upper bound of a clamp that starts at 0.
  out.period = limits.periodDays < 1 ? FreeVpnLimits::kDefaultPeriodDays : limits.periodDays;
  out.left = limits.freeDaysLeft.value_or(out.period);
  // Exactly 7 days left already counts as expiring, and so does 0 or less. A period of 7 days or
  // fewer with unknown days left is expiring from the start, because left then equals the period.
  out.expiring = !out.unlocked && out.left <= 7;
  if (out.unlocked) {
    out.progress = 1.0;
  } else {
    // Nothing above bounds the days left by the period, hence the clamp: 35 left of 30 gives -5,
    // taken as 0, and -2 left gives 32, taken as 30.
    const std::int64_t used = std::clamp<std::int64_t>(out.period - out.left, 0, out.period);
    // With 12 of 30 days left, 18 / 30 fills 0.6 of the bar; with 29 left, 1 / 30 is about 0.03
    // and is raised to 0.08. Without the casts the integer division would give 0 until every day
    // was used.
    out.progress = std::clamp(static_cast<double>(used) / static_cast<double>(out.period), 0.08, 1.0);
  }
  return out;
}

ui::WidgetPtr FreePeriodStatusCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const FreePeriodProgress state = FreePeriodProgress::of(props.limits);
  const std::string period = std::to_string(state.period);
  const std::string left = std::to_string(state.left);
  // One tint colours the badge, the bar and the panel's background, so a new state needs its
  // colour only here.
  const ui::Color tint = state.unlocked   ? ServiceStatusColors::active
                         : state.expiring ? ServiceStatusColors::suspended
                                          : kActiveViolet;

  ui::WidgetList column{
      ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::spaceBetween,
                       .children = {badge(state.unlocked ? texts.tr("free_period_unlocked_badge")
                                                         : texts.tr("free_period_badge", {{"days", period}}),
                                          tint, state.expiring ? kExpiringBadgeText : tint),
                                    ui::SizedBox::create({.width = 8}),
                                    ui::Flexible::create({.child = freeText(
                                                              state.unlocked ? texts.tr("free_period_unlocked_status")
                                                                             : texts.tr("free_period_days_left",
                                                                                        {{"left", left}, {"total", period}}),
                                                              13, KorvelPalette::white, ui::FontWeight::w600)})}}),
      ui::LinearProgressIndicator::create({.value = state.progress,
                                           .color = tint,
                                           .backgroundColor = KorvelPalette::white.withOpacity(0.12),
                                           .minHeight = kBarHeight}),
      freeText(state.unlocked   ? texts.tr("free_period_unlocked_text")
               : state.expiring ? texts.plural("free_period_expiring_text", static_cast<double>(state.left), {{"left", left}})
                                : texts.tr("free_period_active_text", {{"days", period}}),
               13, KorvelPalette::muted),
  };
  // A missing label and an empty one are treated alike, which avoids a sentence with a gap where
  // the route belongs. The line does not depend on the state, so it also shows once unlocked.
  if (props.routeLabel && !props.routeLabel->empty()) {
    column.push_back(freeText(texts.tr("free_period_route_saved", {{"route", *props.routeLabel}}), 12,
                              KorvelPalette::caption));
  }
  // An unlocked card ends above this block, without referral line or buttons.
  if (!state.unlocked) {
    column.push_back(freeText(props.limits.freeReferralBonusDays < 1
                                  ? texts.tr("free_referral_bonus_hint")
                                  : texts.tr("free_referral_bonus_active",
                                             {{"bonus", std::to_string(props.limits.freeReferralBonusDays)},
                                              {"friends", std::to_string(props.limits.freeReferralsCount)}}),
                              12, KorvelPalette::muted));
    column.push_back(ui::Wrap::create(
        {.spacing = 8,
         .runSpacing = 8,
         .children = {FreePrimaryAction::create({.key = keyOf(kSharedKey),
                                                 .label = sharedOfferLabel(texts, props.upsell),
                                                 .onPressed = props.onShared,
                                                 .color = KorvelPalette::accentFace,
                                                 .compact = true}),
                      FreeOutlineAction::create({.key = keyOf(kPersonalKey),
                                                 .label = personalOfferFor(texts, props.upsell).label,
                                                 .onPressed = props.onPersonal,
                                                 .color = KorvelPalette::caption,
                                                 .compact = true})}}));
  }
  // The column is moved into the panel, so it must not be read after this. The fixed key sits on a
  // wrapper around the panel, apart from the keys of the two buttons.
  return ui::KeyedSubtree::create(
      {.key = keyOf(kKey),
       .child = FreePanel::create({.children = std::move(column), .background = tint.withOpacity(0.10)})});
}

}  // namespace korvel::app
