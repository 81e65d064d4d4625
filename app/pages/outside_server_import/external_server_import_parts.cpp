/*
 * Builds the widgets of the import page from plain values and callbacks. The two cards each fill a
 * list of children from top to bottom, add the optional ones by the flags they were given, and
 * pass the list to one shared frame; the refusal box has a container of its own. Callbacks are
 * moved out of the parts into the controls, so a parts value serves one build. What the user sees
 * changes when the functions are called again with other values. The controls carry keys declared
 * on the page class, and the tests find them by those keys.
 */
#include "app/pages/outside_server_import/external_server_import_parts.h"

#include <utility>

#include "app/pages/outside_server_import/external_server_import_page.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/styled_text.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::external_server_import {

namespace ui = toolkit::ui;
using Page = ExternalServerImportPage;

namespace {

// Colours used by the two cards alone; the other colours here come from KorvelPalette.
constexpr ui::Color kCard{0xFF141E33};
constexpr ui::Color kCardEdge{0xFF22304D};
constexpr ui::Color kHostBox{0xFF0E1729};
constexpr ui::Color kReady{0xFF2EBD73};

// A value key is matched by its text, so a test that builds a key from the same constant finds the
// widget.
ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }
// Vertical space for the columns; the rows set a width on their own SizedBox instead.
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The column stretches its children to the full width of the card, so a child that should keep its
// own width, such as a button, has to be wrapped in a Center. Its height follows the children,
// because the main axis size is min.
ui::WidgetPtr card(const char* k, ui::WidgetList children) {
  return ui::Container::create(
      {.key = key(k),
       .padding = ui::EdgeInsets::all(18),
       .decoration = ui::BoxDecoration{.color = kCard,
                                       .border = ui::Border::all({.color = kCardEdge, .width = 1}),
                                       .borderRadius = ui::BorderRadius::circular(18)},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

// Serves both the live and the dimmed button, which differ by key and callback and so keep the
// same label and shape. The Center keeps the card's stretched column from widening the button.
ui::WidgetPtr addButton(const toolkit::l10n::Localizations& texts, const char* k, std::function<void()> onPressed) {
  return ui::Center::create({.child = PrimaryTextButton::create(
                                 {.key = key(k), .label = texts.tr("external_server_add"), .onPressed = std::move(onPressed)})});
}

// The server icon beside the "ready" badge and the address label.
ui::WidgetPtr cardHeading(const toolkit::l10n::Localizations& texts) {
  // The icon box and the gap have fixed widths and the labels take the rest: in a row 300 wide
  // they get 300 - 44 - 12 = 244. Without the Expanded a long translation could run past the edge
  // of the card.
  return ui::Row::create(
      {.children = {ui::Container::create({.decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withAlpha(0x2E),
                                                                           .borderRadius = ui::BorderRadius::circular(12)},
                                           .width = 44,
                                           .height = 44,
                                           .child = ui::Center::create({.child = ui::Icon::create(
                                                                            {.icon = AppIcons::server,
                                                                             .size = 24,
                                                                             .color = KorvelPalette::accent})})}),
                    ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = ui::Column::create(
                                              {.mainAxisSize = ui::MainAxisSize::min,
                                               .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                               .children = {styledText(texts.tr("external_server_ready_badge"), kReady, 12,
                                                                 ui::FontWeight::w700),
                                                            gap(2),
                                                            styledText(texts.tr("external_server_ip_label"),
                                                                 KorvelPalette::muted, 13)}})})}});
}

// The address in large bold letters with the "EXTERNAL" badge at its end.
ui::WidgetPtr hostBox(const std::string& host) {
  // The badge text is a constant and not a translation, so it reads the same in every language.
  ui::WidgetPtr badge = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 4}),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withAlpha(0x33),
                                       .borderRadius = ui::BorderRadius::circular(8)},
       .child = styledText(Page::kBadge, KorvelPalette::caption, 11, ui::FontWeight::w700)});
  // The address fills the width that the badge leaves, which pushes the badge to the end of the
  // row and keeps a long host from overlapping it. The key sits on the text itself, so a test can
  // read the shown host from it. The host is drawn as given, with no check of its form.
  return ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 14}),
       .decoration = ui::BoxDecoration{.color = kHostBox, .borderRadius = ui::BorderRadius::circular(14)},
       .child = ui::Row::create(
           {.children = {ui::Expanded::create({.child = styledText(host, KorvelPalette::white, 26, ui::FontWeight::w800,
                                                             ui::TextAlign::start, key(Page::kHostKey))}),
                         ui::SizedBox::create({.width = 8}), badge}})});
}

// Aligned to the start so that the icon stays beside the first line when the message wraps over
// several.
ui::WidgetPtr errorRow(const std::string& error) {
  return ui::Row::create(
      {.key = key(Page::kFieldErrorKey),
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Icon::create({.icon = AppIcons::errorOutline, .size = 18, .color = KorvelPalette::warning}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Expanded::create({.child = styledText(error, KorvelPalette::warning, 13)})}});
}

}  // namespace

// The parts are taken by value because the callbacks are moved out of them below.
ui::WidgetPtr confirmCard(const toolkit::l10n::Localizations& texts, ConfirmCardParts parts) {
  // The order of this list is the order on the screen; the add control and the change-link button
  // are appended after it.
  ui::WidgetList children = {cardHeading(texts), gap(16), hostBox(parts.host), gap(14),
                             styledText(texts.tr("external_server_confirm"), KorvelPalette::muted, 14), gap(18)};
  // The indicator takes the place of the button, so while busy there is nothing to press a second
  // time and onAdd stays unused.
  if (parts.busy) {
    children.push_back(ui::Center::create({.child = PrimaryLoading::create({.key = key(Page::kBusyKey), .side = 40})}));
  } else {
    children.push_back(addButton(texts, Page::kConnectButtonKey, std::move(parts.onAdd)));
  }
  if (parts.showChangeLink) {
    children.push_back(gap(8));
    // While busy the button stays in its place but gets an empty callback, so the card does not
    // lose a row when the work starts and regain it when it ends.
    std::function<void()> onChange = parts.busy ? std::function<void()>() : std::move(parts.onChangeLink);
    children.push_back(ui::Center::create(
        {.child = ui::TextButton::create(
             {.key = key(Page::kChangeLinkKey),
              .onPressed = std::move(onChange),
              .style = {.foregroundColor = KorvelPalette::caption},
              .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                        .children = {ui::Icon::create({.icon = AppIcons::edit, .size = 18}),
                                                     ui::SizedBox::create({.width = 6}),
                                                     ui::Text::create({.data = texts.tr("external_server_change_link")})}})})}));
  }
  return card(Page::kConfirmCardKey, std::move(children));
}

ui::WidgetPtr linkCard(const toolkit::l10n::Localizations& texts, LinkCardParts parts) {
  // Made ahead of the list because it goes inside the field's decoration, as the icon at its end.
  ui::WidgetPtr paste = ui::IconButton::create({.key = key(Page::kPasteKey),
                                                .icon = AppIcons::contentPaste,
                                                .onPressed = std::move(parts.onPaste),
                                                .iconSize = 22,
                                                .color = KorvelPalette::caption,
                                                .tooltip = texts.tr("paste")});
  // The field starts two lines high and grows to four, since a connect link is long. Enter adds a
  // line break and does not submit. Autocorrect and suggestions are off because a single changed
  // character can make a link invalid.
  ui::WidgetList children = {
      styledText(texts.tr("external_server_intro"), KorvelPalette::white, 14),
      gap(14),
      ui::TextField::create({.key = key(Page::kLinkFieldKey),
                             .controller = std::move(parts.controller),
                             .decoration = {.labelText = texts.tr("external_server_link"),
                                            .hintText = std::move(parts.hint),
                                            .suffixIcon = std::move(paste),
                                            .fillColor = KorvelPalette::darkSurface},
                             .minLines = 2,
                             .maxLines = 4,
                             .autocorrect = false,
                             .enableSuggestions = false,
                             .keyboardType = ui::TextInputType::multiline,
                             .textInputAction = ui::TextInputAction::newline,
                             .onChanged = std::move(parts.onChanged)}),
  };
  // The test is for presence and not for content: an empty string would still draw the row with
  // its icon. The error and the dimmed button are separate choices, so a field with a bad link can
  // show both.
  if (parts.error) {
    children.push_back(gap(10));
    children.push_back(errorRow(*parts.error));
  }
  // The callback is a real function with an empty body, and the pale look comes from the Opacity
  // around the button. The key differs from the live button's, so the two can be told apart.
  if (parts.dimmedAdd) {
    children.push_back(gap(18));
    children.push_back(ui::Opacity::create(
        {.opacity = Page::kDimmedOpacity, .child = addButton(texts, Page::kDimmedAddKey, [] {})}));
  }
  return card(Page::kLinkCardKey, std::move(children));
}

// The fill is the danger colour at alpha 0x24, which is 36 of 255 or about 14 percent, so the card
// colours behind it show through and the text stays readable.
ui::WidgetPtr errorBox(const std::string& error) {
  return ui::Container::create(
      {.key = key(Page::kErrorBoxKey),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12}),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::danger.withAlpha(0x24),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = styledText(error, KorvelPalette::warning, 14, ui::FontWeight::w500, ui::TextAlign::center)});
}

}  // namespace korvel::app::external_server_import
