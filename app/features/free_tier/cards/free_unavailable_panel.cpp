/*
 * Explains why the free tier cannot be used and leads on to the paid plans. build picks one of two
 * layouts by the blocked reason: an ended free period gets a warm-tinted panel with a badge, the
 * saved route and two offers, while any other reason, or no capabilities at all, gets a plain
 * panel with one button. Both layouts share titleRow and reasonText, and with them the same
 * element keys. The plain layout returns early, and the code after it relies on the capabilities
 * being present.
 */
#include "app/features/free_tier/cards/free_unavailable_panel.h"

#include "app/features/free_tier/offers/free_personal_offer.h"
#include "app/models/free_tier/free_vpn_error.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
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

// Takes the plain key constants of the class and stores their text in the key, so keys compare by
// content and not by address.
ui::KeyRef keyOf(const char* key) { return ui::ValueKey<std::string>::make(key); }

// The warm tint of an ended free period.
constexpr ui::Color kExpiredTint{0xFFFFB86B};

// The key goes on the row itself. Both layouts pass kKey here, so the panel's title is found under
// one key whichever layout is shown. Expanded lets a long title wrap beside the icon.
ui::WidgetPtr titleRow(const char* key, ui::IconData icon, ui::Color color, const std::string& title) {
  return ui::Row::create({.key = keyOf(key),
                          .children = {ui::Icon::create({.icon = icon, .size = 20, .color = color}),
                                       ui::SizedBox::create({.width = 10}),
                                       ui::Expanded::create({.child = freeText(title, 17, KorvelPalette::white,
                                                                               ui::FontWeight::w700)})}});
}

// Both layouts put their explanation through this helper, which keeps kReasonKey on the reason in
// either case.
ui::WidgetPtr reasonText(const std::string& text) {
  return ui::KeyedSubtree::create(
      {.key = keyOf(FreeUnavailablePanel::kReasonKey), .child = freeText(text, 13, KorvelPalette::muted)});
}

}  // namespace

ui::WidgetPtr FreeUnavailablePanel::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const std::optional<FreeVpnCapabilities>& caps = props.capabilities;
  // The test for presence comes first, so absent capabilities count as not expired and are not
  // dereferenced. The reason is matched as exact text; any other spelling ends in the plain
  // layout.
  const bool expired = caps && caps->blockedReason == "free_period_expired";
  // The capabilities may be empty in this branch, so they are handed to describeBlocked as an
  // optional and not unpacked. Only onSeePaid is used here; the shared action, the route and the
  // upsell play no part.
  if (!expired) {
    return FreePanel::create(
        {.key = props.key,
         .children = {titleRow(kKey, AppIcons::cloudOff, KorvelPalette::caption, texts.tr("free_unavailable_title")),
                      reasonText(FreeVpnError::describeBlocked(caps, texts)),
                      freeText(texts.tr("free_unavailable_hint"), 12, KorvelPalette::dimCaption),
                      ui::Wrap::create({.spacing = 8,
                                        .runSpacing = 8,
                                        .children = {FreeOutlineAction::create({.key = keyOf(kSeePaidKey),
                                                                                .label = texts.tr("free_action_see_paid"),
                                                                                .onPressed = props.onSeePaid,
                                                                                .color = KorvelPalette::white,
                                                                                .compact = true})}})}});
  }
  // From here on expired is true, which implies that caps holds a value, so the arrows need no
  // further check. The limits inside are optional on their own and need one: without them the
  // badge and title name the default period.
  const std::string days =
      std::to_string(caps->limits ? caps->limits->periodDays : FreeVpnLimits::kDefaultPeriodDays);
  // An upsell given in the props replaces the one from the capabilities as a whole; the two are
  // not merged field by field. Both may be absent, and the label functions below then receive an
  // empty optional.
  const std::optional<FreeUpsell> offer = props.upsell ? props.upsell : caps->upsell;
  // The badge, title and reason always open this layout. The reason prefers the message the
  // capabilities hold for this block in the current language, and falls back on the app's own hint
  // when there is none.
  ui::WidgetList column{
      ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3})),
          .decoration = ui::BoxDecoration{.color = kExpiredTint.withOpacity(0.18),
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(8))},
          .child = freeText(texts.tr("free_period_expired_badge", {{"days", days}}), 11, kExpiredTint, ui::FontWeight::w700),
      }),
      titleRow(kKey, AppIcons::workspacePremium, kExpiredTint, texts.tr("free_period_expired_title", {{"days", days}})),
      reasonText(caps->messageFor("free_period_expired", texts.languageCode())
                     .value_or(texts.tr("free_period_expired_hint"))),
  };
  // An empty label is skipped like a missing one, so no bordered box appears around a sentence
  // without a route.
  if (props.routeLabel && !props.routeLabel->empty()) {
    column.push_back(ui::Container::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(10)),
        .decoration = ui::BoxDecoration{.border = ui::Border::all(ui::BorderSide{
                                            .color = KorvelPalette::white.withOpacity(0.18), .width = 1}),
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
        .child = ui::Row::create({.children = {ui::Icon::create({.icon = ui::Icons::check, .size = 18,
                                                                 .color = KorvelPalette::caption}),
                                               ui::SizedBox::create({.width = 8}),
                                               ui::Expanded::create({.child = freeText(
                                                                         texts.tr("free_period_route_saved",
                                                                                  {{"route", *props.routeLabel}}),
                                                                         12, KorvelPalette::caption)})}}),
    }));
  }
  // The second button keeps the key and action of the plain layout's only button, but its label
  // names the personal offer. Code that looks up kSeePaidKey therefore finds a button in both
  // layouts and should not rely on its text. Both labels are built from the same offer, so the two
  // buttons cannot quote different upsells.
  column.push_back(ui::Wrap::create({.spacing = 8,
                                     .runSpacing = 8,
                                     .children = {FreePrimaryAction::create({.key = keyOf(kExpiredSharedKey),
                                                                             .label = sharedOfferLabel(texts, offer),
                                                                             .onPressed = props.onShared,
                                                                             .color = KorvelPalette::accentFace,
                                                                             .compact = true}),
                                                  FreeOutlineAction::create({.key = keyOf(kSeePaidKey),
                                                                             .label = personalOfferFor(texts, offer).label,
                                                                             .onPressed = props.onSeePaid,
                                                                             .color = KorvelPalette::white,
                                                                             .compact = true})}}));
  // The caller's key goes on the panel, as in the plain layout, while kKey stays on the title row.
  // The column is moved from here, so further rows have to be added above.
  return FreePanel::create(
      {.key = props.key, .children = std::move(column), .background = kExpiredTint.withOpacity(0.08)});
}

}  // namespace korvel::app
