/*
 * Builds the home screen's notices from their props alone; nothing here holds state, so whoever
 * shows a notice also decides when it goes. Taps leave through the callbacks in the props, except
 * for the settings button, which calls the platform service itself. The error notice embeds the
 * permission actions and hands its retry callback down to them. Visible texts are looked up in the
 * ambient localizations on each build, apart from the error text, which arrives ready to show.
 */
#include "app/widgets/home/banners/home_notices.h"

#include "app/services/platform_hints/vpn_permission_settings.h"
#include "app/widgets/home/status/status_widgets.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {
constexpr ui::Color kErrorRed{0xFFFF8A80};
// Makes a key that compares by the string's content, so a widget can be found with an equal key
// built elsewhere from the same constant.
ui::KeyRef keyed(const char* key) { return ui::ValueKey<std::string>::make(key); }
}  // namespace

ui::WidgetPtr VpnPermissionActions::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Shared by both buttons so that they keep the same height and padding when they stand side by
  // side.
  const ui::ButtonStyle compact{.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 6}), .minHeight = 36};
  // A Wrap rather than a Row: when long translations do not fit next to each other, the second
  // button moves to a line of its own, 6 below the first, and both stay centred. The settings
  // button does not wait for the call it makes, and its result is not used here.
  return ui::Wrap::create(
      {.alignment = ui::WrapAlignment::center,
       .spacing = 8,
       .runSpacing = 6,
       .crossAxisAlignment = ui::WrapCrossAlignment::center,
       .children = {ui::FilledButton::create({.key = keyed(kRetryKey),
                                              .onPressed = props.onRetry,
                                              .style = compact,
                                              .child = ui::Text::create({.data = texts.tr("nopay.a.perm_allow")})}),
                    ui::OutlinedButton::create({.key = keyed(kSettingsKey),
                                                .onPressed = [] { openVpnPermissionSettings().ignore(); },
                                                .style = compact,
                                                .child = ui::Text::create({.data = texts.tr("nopay.a.perm_open_settings")})})}});
}

ui::WidgetPtr HomeErrorNotice::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList column;
  // The empty 48 on the left balances the 48 wide close button on the right, so the text is
  // centred in the whole notice and not just in the space left of the button. In a notice 360 wide
  // the text gets 360 - 48 - 48 = 264. Change both widths together.
  column.push_back(ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::center,
       .children = {ui::SizedBox::create({.width = 48}),
                    ui::Expanded::create({.child = ui::Text::create({.data = props.text,
                                                                     .style = statusTextStyle(kErrorRed, 14, ui::FontWeight::w500),
                                                                     .textAlign = ui::TextAlign::center,
                                                                     .maxLines = 6,
                                                                     .overflow = ui::TextOverflow::ellipsis})}),
                    ui::IconButton::create({.key = keyed(kDismissKey),
                                            .icon = ui::Icons::close,
                                            .onPressed = props.onDismiss,
                                            .iconSize = 20,
                                            .size = 48,
                                            .color = ui::Color(0xFFB4C4E4),
                                            .tooltip = texts.tr("close"),
                                            .semanticLabel = texts.tr("close")})}}));
  // onRetry is used only in this branch; for any other error the callback may be left unset, since
  // no button is made for it.
  if (props.permissionDenied) {
    column.push_back(ui::SizedBox::create({.height = 8}));
    column.push_back(VpnPermissionActions::create({.onRetry = props.onRetry}));
  }
  // Stretching gives the permission actions the full width, which their centring needs; the
  // minimal main size keeps the notice as high as its content.
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(column)});
}

ui::WidgetPtr UnusedSlotBanner::build(ui::BuildContext& context) const {
  // Zero and negative counts give an empty box instead of a null widget, so a parent can place the
  // banner without checking the count. The box does not carry kKey, so finding that key means that
  // the card itself is shown.
  if (props.unusedSlots < 1) return ui::SizedBox::create({});
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The card stacks a row of icon and texts over the activate button. Expanded gives the texts the
  // width left after the icon and its gap of 12, so a long title wraps instead of running past the
  // edge. The count goes into the title as a string, for the translation's "count" placeholder.
  // The outer column stretches, so the button fills the card, while its inner row takes only the
  // width of icon and label and keeps them centred. The border's alpha of 0x55 is 85 of 255, about
  // a third opaque.
  return ui::Container::create(
      {.key = keyed(kKey),
       .padding = ui::EdgeInsets::all(16),
       .decoration = ui::BoxDecoration{.color = ui::Color(0xFF13233F),
                                       .border = ui::Border::all({.color = ui::Color(0x557F9ACB)}),
                                       .borderRadius = ui::BorderRadius::circular(18)},
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {
                ui::Row::create(
                    {.children = {ui::Icon::create({.icon = status_icons::shieldOutline, .size = 28, .color = ui::Color(0xFF3DDC84)}),
                                  ui::SizedBox::create({.width = 12}),
                                  ui::Expanded::create({.child = ui::Column::create(
                                                            {.mainAxisSize = ui::MainAxisSize::min,
                                                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                             .children = {
                                                                 ui::Text::create({.data = texts.tr("unused_slot_banner_title",
                                                                                                    {{"count", std::to_string(props.unusedSlots)}}),
                                                                                   .style = statusTextStyle(ui::Color(0xFFFFFFFF), 16, ui::FontWeight::bold)}),
                                                                 ui::SizedBox::create({.height = 2}),
                                                                 ui::Text::create({.data = texts.tr("unused_slot_banner_subtitle"),
                                                                                   .style = statusTextStyle(kStatusMutedBlue, 13, ui::FontWeight::w500)})}})})}}),
                ui::SizedBox::create({.height = 12}),
                ui::FilledButton::create({.key = keyed(kActivateKey),
                                          .onPressed = props.onActivate,
                                          .child = ui::Row::create(
                                              {.mainAxisAlignment = ui::MainAxisAlignment::center,
                                               .mainAxisSize = ui::MainAxisSize::min,
                                               .children = {ui::Icon::create({.icon = status_icons::globe, .size = 18}),
                                                            ui::SizedBox::create({.width = 8}),
                                                            ui::Text::create({.data = texts.tr("unused_slot_banner_cta")})}})})}})});
}

}  // namespace korvel::app
