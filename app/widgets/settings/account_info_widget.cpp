/*
 * Builds the account card of the settings page: who is signed in, the credits, a logout button and
 * up to two action pills. build works from the inside out, first the text column, then the header
 * row around it, then an optional row of pills, and finally the framed container. The widget holds
 * no state of its own; everything shown comes from props, and a missing callback removes its pill.
 * The small helpers above build only supply keys, text style and the two fixed-size ends of the
 * header.
 */
#include "app/widgets/settings/account_info_widget.h"

#include <string>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Keeps the font family the same across the card, so callers choose just colour, size and weight.
ui::TextStyle cardStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr avatar() {
  return ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.18),
                                       .border = ui::Border::all({.color = KorvelPalette::accent.withOpacity(0.5)}),
                                       .shape = ui::BoxShape::circle},
       .width = 44,
       .height = 44,
       .child = ui::Center::create(
           {.child = ui::Icon::create({.icon = AppIcons::person, .size = 24, .color = KorvelPalette::caption})})});
}

// Takes the callback by value and moves it on, so the button owns its copy. The tooltip text
// doubles as the semantic label, since the icon alone says nothing to a screen reader. ringRadius
// repeats the face's corner radius of 10; change both together or the ring no longer follows the
// corners.
ui::WidgetPtr logoutButton(const std::string& tooltip, std::function<void()> onLogout) {
  ui::WidgetPtr face = ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = SettingsColors::badgeFill,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(10)},
       .width = 40,
       .height = 40,
       .child = ui::Center::create(
           {.child = ui::Icon::create({.icon = AppIcons::logout, .size = 20, .color = KorvelPalette::white})})});
  return ui::KeyedSubtree::create(
      {.key = keyOf(AccountInfoWidget::kLogoutKey),
       .child = ui::Tooltip::create(
           {.message = tooltip,
            .child = pressable({.onPressed = std::move(onLogout), .ringRadius = 10, .semanticLabel = tooltip},
                               std::move(face))})});
}

}  // namespace

ui::WidgetPtr AccountInfoWidget::build(ui::BuildContext& context) const {
  // Without account info the card takes no space and draws nothing. This must come before the
  // dereference below.
  if (!props.info) return ui::SizedBox::create({});
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const AccountInfo& info = *props.info;

  // The id and the credits share a line while both fit and wrap under each other otherwise.
  ui::WidgetPtr details = ui::Wrap::create(
      {.spacing = 10,
       .runSpacing = 2,
       .children = {ui::Text::create({.key = keyOf("settings-account-client-id"),
                                      .data = texts.tr("client_id") + " " + info.clientId(),
                                      .style = cardStyle(KorvelPalette::muted, 12)}),
                    ui::Text::create({.key = keyOf("settings-account-credits"),
                                      .data = texts.tr("credits") + " " + info.currency() + " " + info.totalCredits(),
                                      .style = cardStyle(SettingsColors::green, 12, ui::FontWeight::w600)})}});
  // The address is held to one line and cut with an ellipsis, so a long one cannot make the card
  // taller. details is moved into the column and must not be used afterwards.
  ui::WidgetPtr identity = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Text::create({.key = keyOf("settings-account-email"),
                                      .data = info.email(),
                                      .style = cardStyle(KorvelPalette::white, 15, ui::FontWeight::w700),
                                      .maxLines = 1,
                                      .overflow = ui::TextOverflow::ellipsis}),
                    ui::SizedBox::create({.height = 4}), std::move(details)}});
  // The avatar, the gaps and the button take 44 + 12 + 8 + 40 = 104 units, and Expanded gives the
  // identity the rest: 228 in a row 332 wide. That bounded width is what makes the address shorten
  // and the details wrap instead of overflowing the row.
  ui::WidgetList rows{ui::Row::create({.children = {avatar(), ui::SizedBox::create({.width = 12}),
                                                    ui::Expanded::create({.child = std::move(identity)}),
                                                    ui::SizedBox::create({.width = 8}),
                                                    logoutButton(texts.tr("logout"), props.onLogout)}})};

  // Collected separately from the rows, so that it is known whether there are any before a gap or
  // a row is added.
  ui::WidgetList pills;
  if (props.onEmailChange) {
    // Expanded lets the pills share the width; a pill without a neighbour fills the row. The
    // callback is copied, as props are const here and build can run again.
    pills.push_back(ui::Expanded::create({.child = ProfileActionPill::create({.key = keyOf(kEmailChangeKey),
                                                                              .icon = AppIcons::alternateEmail,
                                                                              .label = texts.tr("email_change_menu"),
                                                                              .onTap = props.onEmailChange})}));
  }
  if (props.onAccounts) {
    // The gap belongs between two pills, so it is added only when the email pill is already there;
    // otherwise this pill would start 8 units in from the edge.
    if (!pills.empty()) pills.push_back(ui::SizedBox::create({.width = 8}));
    pills.push_back(ui::Expanded::create({.child = ProfileActionPill::create({.key = keyOf(kAccountsKey),
                                                                              .icon = AppIcons::switchAccount,
                                                                              .label = texts.tr("accounts_title"),
                                                                              .onTap = props.onAccounts})}));
  }
  // With neither callback set, both the 12 unit gap and the row are left out, so the card ends
  // right below the header with its normal padding.
  if (!pills.empty()) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(ui::Row::create({.key = keyOf("settings-account-actions"), .children = std::move(pills)}));
  }
  // The column stretches its children so the header and the pills span the full card, while the
  // minimum main size keeps the card as tall as its content.
  return ui::Container::create(
      {.padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(18)},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(rows)})});
}

}  // namespace korvel::app
