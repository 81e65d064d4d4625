/*
 * Builds the pieces of the share-VPN page as free functions that keep no state: each call turns
 * the texts, values and callbacks it is given into a new widget tree. Taps travel back through
 * those callbacks, and a change becomes visible only when the caller builds the piece again with
 * new values. The link card and the e-mail form choose their content from the state passed in, and
 * an empty callback is how a caller disables a button. Fixed keys name the parts, and the page's
 * tests find them by these keys, so a key should appear once on a page.
 */
#include "app/pages/share/vpn/share_vpn_parts.h"

#include <utility>

#include "app/pages/share/vpn/share_short_link.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/styled_text.h"
#include "app/widgets/tv/tv_focusable.h"
#include "app/widgets/tv_qr/qr_code_view.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::share_vpn {

namespace ui = toolkit::ui;

namespace {

// Keys are equal when their names are, so a piece that is built again keeps its identity.
ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double h) { return ui::SizedBox::create({.height = h}); }

// For texts made directly with ui::Text, which need the program's font named; those made with
// styledText pass colour, size and weight instead.
ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// One half of the scope switch. It reports a tap even when it is already selected, so ignoring a
// repeated choice is up to the receiver of onScope. The key ends in the scope's name, which gives
// each tab a key of its own.
ui::WidgetPtr scopeTab(const std::string& label, ShareScope scope, bool selected, const std::function<void(ShareScope)>& onScope) {
  // Captures copies, because the widget outlives this call and the reference passed in. onScope is
  // called unchecked, so it must not be empty.
  std::function<void()> tap = [onScope, scope] { onScope(scope); };
  // Expanded gives both tabs the same width and needs the row of scopeSwitch as its direct parent.
  // The focusable and the gesture detector share one callback, so focus and pointer input do the
  // same thing. Opaque hit testing lets the padding around the label take taps too. An unselected
  // tab is painted with a colour at opacity 0 rather than with none, so the 160 ms animation has
  // two colours to blend between.
  return ui::Expanded::create(
      {.child = TvFocusable::create(
           {.key = key(std::string(keys::kScopeTabPrefix) + std::string(shareScopeName(scope))),
            .onTap = tap,
            .borderRadius = 10,
            .semanticLabel = label,
            .child = ui::GestureDetector::create(
                {.onTap = tap,
                 .behavior = ui::HitTestBehavior::opaque,
                 .child = ui::AnimatedContainer::create(
                     {.alignment = ui::Alignment::center,
                      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 10})),
                      .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accentFace : KorvelPalette::darkSurface.withOpacity(0.0),
                                                      .borderRadius = ui::BorderRadius::circular(10)},
                      .duration = std::chrono::milliseconds(160),
                      .child = ui::Text::create({.data = label,
                                                 .style = style(selected ? KorvelPalette::white : KorvelPalette::muted, 14, ui::FontWeight::w600),
                                                 .textAlign = ui::TextAlign::center,
                                                 .maxLines = 1,
                                                 .overflow = ui::TextOverflow::ellipsis})})})})});
}

}  // namespace

// Shows the location and, under it, the address if there is one. The column stretches its children
// to the full width, so that centred text is centred on the page and not just within its own
// width.
ui::WidgetPtr serviceHeader(const std::string& location, const std::optional<std::string>& ipv4) {
  ui::WidgetList rows{styledText(location, KorvelPalette::white, 22, ui::FontWeight::w700, ui::TextAlign::center)};
  // A missing address and an empty one are treated alike: neither the row nor the gap above it is
  // added, so no blank space remains.
  if (ipv4 && !ipv4->empty()) {
    rows.push_back(gap(4));
    // The address reads left to right in every language, also when the page around it runs right
    // to left, as in Arabic.
    rows.push_back(ui::Directionality::create(
        {.textDirection = ui::TextDirection::ltr,
         .child = styledText(*ipv4, KorvelPalette::caption, 14, ui::FontWeight::w500, ui::TextAlign::center)}));
  }
  return ui::Column::create({.key = key(keys::kServiceHeader),
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(rows)});
}

// Both tabs compare themselves with the same value, so at most one is highlighted: for the account
// scope the first gets false and the second true. A tap does not move the highlight by itself; it
// moves when the caller builds the switch again with the new scope.
ui::WidgetPtr scopeSwitch(const toolkit::l10n::Localizations& texts, ShareScope selected, std::function<void(ShareScope)> onScope) {
  return ui::Container::create(
      {.key = key(keys::kScopeSwitch),
       .padding = ui::EdgeInsets::all(4),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::muted.withOpacity(0.25)}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = ui::Row::create({.children = {scopeTab(texts.tr("share_scope_service"), ShareScope::service,
                                                       selected == ShareScope::service, onScope),
                                              ui::SizedBox::create({.width = 4}),
                                              scopeTab(texts.tr("share_scope_account"), ShareScope::account,
                                                       selected == ShareScope::account, onScope)}})});
}

// Shows one of three contents, tested in this order: the spinner while creating, the code with its
// link when there is a URL, otherwise the error with a retry button. The frame and its key are the
// same in all three, so only the inside changes from one state to the next.
ui::WidgetPtr linkCard(const toolkit::l10n::Localizations& texts, const LinkCardParts& parts) {
  ui::WidgetList rows;
  // Comes first so that a link left from the previous scope is hidden as soon as a new one is
  // asked for; nobody can scan the old code while the new invitation is on its way.
  if (parts.creating) {
    rows.push_back(gap(24));
    rows.push_back(ui::Center::create({.child = PrimaryLoading::create({.key = key(keys::kCreating), .side = 40})}));
    rows.push_back(gap(24));
  } else if (!parts.url.empty()) {
    // The code carries the full URL with its scheme, so that a scanner recognises a web link; only
    // the text below is shortened. The hint is both the code's spoken label and, further down, a
    // visible line.
    rows.push_back(ui::Center::create({.child = QrCodeView::create({.key = key(keys::kQr),
                                                                    .data = parts.url,
                                                                    .size = kQrSide,
                                                                    .semanticLabel = texts.tr("share_qr_hint")})}));
    rows.push_back(gap(12));
    // A link reads left to right in Arabic too. shareShortLink has already cut a long one in the
    // middle, to 22 characters, an ellipsis and the last 6; the overflow setting matters only when
    // even these 29 do not fit on the line.
    rows.push_back(ui::Directionality::create(
        {.textDirection = ui::TextDirection::ltr,
         .child = ui::Text::create({.key = key(keys::kUrl),
                                    .data = shareShortLink(parts.url),
                                    .style = style(KorvelPalette::white, 15, ui::FontWeight::w600),
                                    .textAlign = ui::TextAlign::center,
                                    .maxLines = 1,
                                    .overflow = ui::TextOverflow::ellipsis})}));
    rows.push_back(gap(6));
    rows.push_back(styledText(texts.tr("share_link_expires"), KorvelPalette::muted, 12, ui::FontWeight::w400, ui::TextAlign::center));
    rows.push_back(gap(2));
    rows.push_back(styledText(texts.tr("share_qr_hint"), KorvelPalette::muted, 12, ui::FontWeight::w400, ui::TextAlign::center));
  } else {
    // Reached whenever there is neither a running request nor a URL, even if no error was given.
    rows.push_back(gap(8));
    // The general text stands in only for an absent error; one that is present is shown as it
    // came, such as the backend's own message about the share limit.
    rows.push_back(styledText(parts.error.value_or(texts.tr("unexpected_error")), ShareVpnColors::error, 14, ui::FontWeight::w500,
                              ui::TextAlign::center));
    rows.push_back(gap(8));
    // Centring keeps the button at its natural width; as a direct child of the stretched column it
    // would fill the whole card.
    rows.push_back(ui::Center::create({.child = ui::TextButton::create(
                                           {.key = key(keys::kRetry),
                                            .onPressed = parts.onRetry,
                                            .child = ui::Text::create({.data = texts.tr("share_new_link"),
                                                                       .style = style(KorvelPalette::accent, 14, ui::FontWeight::w700)})})}));
  }
  return ui::Container::create(
      {.key = key(keys::kLinkCard),
       .padding = ui::EdgeInsets::all(16),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface.withOpacity(0.85),
                                       .border = ui::Border::all({.color = KorvelPalette::muted.withOpacity(0.25)}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
}

// Everything is derived from one colour: the face at 14 percent opacity, the border at 40 and the
// text at full strength. A green and a red note therefore differ only in the arguments. The key
// name k must not be null, since it is turned into a std::string.
ui::WidgetPtr note(const std::string& text, ui::Color color, const char* k) {
  return ui::Container::create({.key = key(k),
                                .padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10}),
                                .decoration = ui::BoxDecoration{.color = color.withOpacity(0.14),
                                                                .border = ui::Border::all({.color = color.withOpacity(0.4)}),
                                                                .borderRadius = ui::BorderRadius::circular(12)},
                                .child = styledText(text, color, 13, ui::FontWeight::w600, ui::TextAlign::center)});
}

// The key is fixed to that of the send action, so a page can hold only one of these if finding it
// by key is to stay unambiguous. The label is flexible: the icon and the gap keep their 28 pixels
// and a long translation ends in an ellipsis instead of overflowing the row.
ui::WidgetPtr primaryButton(const std::string& label, std::function<void()> onPressed) {
  return ui::FilledButton::create(
      {.key = key(keys::kSend),
       .onPressed = std::move(onPressed),
       .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                .foregroundColor = KorvelPalette::white,
                                .cornerRadius = 14,
                                .minHeight = 52},
       .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                 .children = {ui::Icon::create({.icon = AppIcons::share, .size = 20, .color = KorvelPalette::white}),
                                              ui::SizedBox::create({.width = 8}),
                                              ui::Flexible::create({.child = ui::Text::create(
                                                                        {.data = label,
                                                                         .style = style(KorvelPalette::white, 15, ui::FontWeight::w700),
                                                                         .maxLines = 1,
                                                                         .overflow = ui::TextOverflow::ellipsis})})}})});
}

// The key comes from the caller, so several of these buttons can stand on one page. An empty
// onPressed gives a disabled button in the dimmer colour.
ui::WidgetPtr secondaryButton(ui::IconData icon, const char* k, const std::string& label, std::function<void()> onPressed) {
  // Has to be worked out before onPressed is moved into the button below; after the move the
  // callback no longer tells whether there was one. Icon, label and border all use this colour, so
  // they dim together.
  const ui::Color color = onPressed ? KorvelPalette::caption : KorvelPalette::dimCaption;
  return ui::OutlinedButton::create(
      {.key = key(k),
       .onPressed = std::move(onPressed),
       .style = ui::ButtonStyle{.foregroundColor = color,
                                .borderColor = color.withOpacity(0.5),
                                .cornerRadius = 14,
                                .minHeight = 48},
       .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                 .children = {ui::Icon::create({.icon = icon, .size = 19, .color = color}),
                                              ui::SizedBox::create({.width = 8}),
                                              ui::Flexible::create({.child = ui::Text::create(
                                                                        {.data = label,
                                                                         .style = style(color, 14, ui::FontWeight::w600),
                                                                         .maxLines = 1,
                                                                         .overflow = ui::TextOverflow::ellipsis})})}})});
}

// The form neither checks nor trims the address. The text lives in the caller's controller, and
// onSend carries no argument, so its receiver reads the address from that controller.
ui::WidgetPtr emailForm(const toolkit::l10n::Localizations& texts, const EmailFormParts& parts) {
  // While sending, a spinner takes the button's place, so there is no button to press a second
  // time. Both branches are converted to WidgetPtr to give the conditional a single type.
  ui::WidgetPtr send = parts.sending
                           ? ui::WidgetPtr(ui::Center::create({.child = PrimaryLoading::create({.side = 24})}))
                           : ui::WidgetPtr(ui::FilledButton::create({.key = key(keys::kEmailSend),
                                                       .onPressed = parts.onSend,
                                                       .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                                                                .foregroundColor = KorvelPalette::white,
                                                                                .cornerRadius = 12,
                                                                                .minHeight = 44},
                                                       .child = ui::Text::create({.data = texts.tr("share_email_send"),
                                                                                  .style = style(KorvelPalette::white, 14, ui::FontWeight::w700),
                                                                                  .maxLines = 1,
                                                                                  .overflow = ui::TextOverflow::ellipsis})}));
  // Correction and suggestions are off because an address is not made of dictionary words and a
  // changed letter would send the invitation elsewhere. The keyboard's send action leads to the
  // same onSend as the button, and the submitted string it passes is ignored in favour of the
  // controller.
  return ui::Column::create(
      {.key = key(keys::kEmailForm),
       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {ui::TextField::create({.key = key(keys::kEmailField),
                                           .controller = parts.controller,
                                           .decoration = {.hintText = texts.tr("share_email_hint"),
                                                          .prefixIcon = AppIcons::alternateEmail,
                                                          .fillColor = KorvelPalette::darkSurface},
                                           .autocorrect = false,
                                           .enableSuggestions = false,
                                           .keyboardType = ui::TextInputType::emailAddress,
                                           .textInputAction = ui::TextInputAction::send,
                                           .onSubmitted = [onSend = parts.onSend](const std::string&) {
                                             // The check sits inside because this lambda is itself
                                             // never empty, so the text field cannot tell that
                                             // onSend is missing.
                                             if (onSend) onSend();
                                           }}),
                    gap(10),
                    ui::Row::create({.children = {ui::Expanded::create({.child = ui::TextButton::create(
                                                                            {.key = key(keys::kEmailCancel),
                                                                             .onPressed = parts.onCancel,
                                                                             .child = ui::Text::create(
                                                                                 {.data = texts.tr("cancel"),
                                                                                  .style = style(KorvelPalette::muted, 14, ui::FontWeight::w600)})})}),
                                                  ui::SizedBox::create({.width = 10}),
                                                  ui::Expanded::create({.child = std::move(send)})}})}});
}

// The row that leads to the management of the shares, with their number once it is known.
ui::WidgetPtr usageFooter(const toolkit::l10n::Localizations& texts, std::optional<std::int64_t> used, std::function<void()> onTap) {
  // Zero is a known count and is shown as "0"; only an absent value, such as before the count has
  // loaded, gives the label without a number.
  const std::string label = used ? texts.tr("share_manage_count", {{"used", std::to_string(*used)}}) : texts.tr("share_manage");
  // onTap is copied into both the focusable and the gesture detector; moving it into the first
  // would leave the second without a callback. The spoken label is the same string as the visible
  // one, so both name the same count.
  return TvFocusable::create(
      {.key = key(keys::kFooter),
       .onTap = onTap,
       .borderRadius = 12,
       .semanticLabel = label,
       .child = ui::GestureDetector::create(
           {.onTap = onTap,
            .behavior = ui::HitTestBehavior::opaque,
            .child = ui::Padding::create(
                {.padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 12}),
                 .child = ui::Row::create(
                     {.mainAxisAlignment = ui::MainAxisAlignment::center,
                      .children = {ui::Flexible::create({.child = ui::Text::create({.data = label,
                                                                                    .style = style(KorvelPalette::caption, 14, ui::FontWeight::w600),
                                                                                    .maxLines = 2,
                                                                                    .overflow = ui::TextOverflow::ellipsis})}),
                                   ui::SizedBox::create({.width = 4}),
                                   ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 18, .color = KorvelPalette::caption})}})})})});
}

}  // namespace korvel::app::share_vpn
