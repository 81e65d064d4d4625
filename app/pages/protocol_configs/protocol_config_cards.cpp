/*
 * Draws the cards from their props alone: nothing here keeps state, fetches or saves. Each build
 * method puts together a list of children from the small helpers above it and wraps them in
 * cardBox, which gives both kinds of card the same frame. Actions arrive as callbacks and are
 * passed on to the buttons unchanged, so whoever fills the props decides what is enabled, loading
 * or saving.
 */
#include "app/pages/protocol_configs/protocol_config_cards.h"

#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/settings/config_import/config_import_actions.h"
#include "app/widgets/settings/settings_colors.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Keys are compared by their string, so a name must be unique among the cards; the callers add the
// protocol's identifier or the file's row key to a fixed prefix.
ui::KeyRef valueKey(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// The rounded box every card of the page sits in.
ui::WidgetPtr cardBox(ui::KeyRef k, ui::WidgetList children) {
  // The key may be null, as for the reinstall card, which carries its key on an outer widget. The
  // margin of 12 below separates stacked cards, so the page needs no spacers between them.
  return ui::Container::create(
      {.key = std::move(k),
       .padding = ui::EdgeInsets::all(16),
       .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .margin = ui::EdgeInsets::only({.bottom = 12}),
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

// Expanded gives the title the width left beside the icon, so a long protocol name stays within
// the card.
ui::WidgetPtr titleRow(const ui::IconData& icon, const std::string& title) {
  return ui::Row::create(
      {.children = {ui::Icon::create({.icon = icon, .size = 22, .color = KorvelPalette::caption}),
                    ui::SizedBox::create({.width = 10}),
                    ui::Expanded::create({.child = ui::Text::create(
                                              {.data = title, .style = style(KorvelPalette::white, 16, ui::FontWeight::w600)})})}});
}

// The message comes in already translated; the identifier serves only for the key.
ui::WidgetPtr blockWarning(const std::string& identifier, const std::string& message) {
  return ui::Container::create(
      {.key = valueKey("protocol-ru-router-warning-" + identifier),
       .padding = ui::EdgeInsets::all(10),
       .decoration = ui::BoxDecoration{.color = ui::Color(0x1FFFB74D),
                                       .border = ui::Border::all({.color = ui::Color(0x66FFB74D)}),
                                       .borderRadius = ui::BorderRadius::circular(10)},
       .margin = ui::EdgeInsets::only({.top = 12}),
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Icon::create({.icon = AppIcons::warning, .size = 18, .color = SettingsColors::amber}),
                         ui::SizedBox::create({.width = 8}),
                         ui::Expanded::create({.child = ui::Text::create(
                                                   {.data = message, .style = style(SettingsColors::amber, 13)})})}})});
}

// Shared by the show-files button, which passes no key and size 16, and the file row, which passes
// a key and size 22.
ui::WidgetPtr spinner(ui::KeyRef k, double size) {
  return ui::CircularProgressIndicator::create(
      {.key = std::move(k), .color = KorvelPalette::accent, .strokeWidth = 2, .size = size});
}

// loadingFiles only adds the spinner before the label; it doesn't disable the button. That depends
// on onShowFiles being empty, so the two props must be set to match.
ui::WidgetPtr showFilesButton(const ProtocolFilesCardProps& card, const toolkit::l10n::Localizations& texts) {
  ui::WidgetList label;
  if (card.loadingFiles) {
    label.push_back(spinner(nullptr, 16));
    label.push_back(ui::SizedBox::create({.width = 8}));
  }
  label.push_back(ui::Text::create({.data = texts.tr("protocol_show_files")}));
  return ui::Container::create(
      {.margin = ui::EdgeInsets::only({.top = 12}),
       .child = ui::OutlinedButton::create(
           {.key = valueKey("load-files-" + card.identifier),
            .onPressed = card.onShowFiles,
            .style = {.foregroundColor = KorvelPalette::caption, .borderColor = SettingsColors::outline},
            .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                      .mainAxisSize = ui::MainAxisSize::min,
                                      .children = std::move(label)})})});
}

// The spinner and the download button take turns in the same place, each under its own key: with
// the row key "wireguard/a.conf" the row ends in "saving-artifact-wireguard/a.conf" or
// "download-artifact-wireguard/a.conf".
ui::WidgetPtr fileRow(const ProtocolFileRow& file, const toolkit::l10n::Localizations& texts) {
  ui::WidgetPtr action =
      file.saving ? spinner(valueKey("saving-artifact-" + file.rowKey), 22)
                  : ui::WidgetPtr(ui::IconButton::create({.key = valueKey("download-artifact-" + file.rowKey),
                                                          .icon = AppIcons::fileDownload,
                                                          .onPressed = file.onDownload,
                                                          .color = KorvelPalette::accent,
                                                          .tooltip = texts.tr("download_artifacts")}));
  // labelKey is translated here, while type is shown just as it was given. The text column takes
  // the spare width, which keeps the action at the row's end.
  return ui::Container::create(
      {.key = valueKey("protocol-file-" + file.rowKey),
       .margin = ui::EdgeInsets::only({.top = 12}),
       .child = ui::Row::create(
           {.children = {ui::Expanded::create(
                             {.child = ui::Column::create(
                                  {.mainAxisSize = ui::MainAxisSize::min,
                                   .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                   .children = {ui::Text::create({.data = texts.tr(file.labelKey),
                                                                  .style = style(KorvelPalette::white, 14, ui::FontWeight::w500)}),
                                                ui::SizedBox::create({.height = 2}),
                                                ui::Text::create({.data = file.type,
                                                                  .style = style(KorvelPalette::muted, 12)})}})}),
                         ui::SizedBox::create({.width = 8}), std::move(action)}})});
}

}  // namespace

// Children are added in the order they appear, top to bottom. With no warning, no show-files
// button and two files, one of them with importText, the list holds 3 + 2 + 1 = 6 entries.
ui::WidgetPtr ProtocolFilesCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList children = {
      titleRow(AppIcons::folder, props.title),
      ui::SizedBox::create({.height = 6}),
      ui::Text::create({.data = texts.tr(props.connectsInApp ? "protocol_connect_in_app" : "protocol_external_client"),
                        .style = style(props.connectsInApp ? SettingsColors::green : KorvelPalette::muted, 13)}),
  };
  if (props.blockWarning) children.push_back(blockWarning(props.identifier, texts.tr("protocol_ru_isp_block_warning")));
  if (props.showFilesButton) children.push_back(showFilesButton(props, texts));
  for (const ProtocolFileRow& file : props.files) {
    children.push_back(fileRow(file, texts));
    // importText is read only after this test, and importKey matters only when it is set. The
    // actions are a sibling below the row, not part of it, so the row's key doesn't cover them.
    if (file.importText) {
      children.push_back(ui::Container::create(
          {.margin = ui::EdgeInsets::only({.top = 8}),
           .child = ConfigImportActions::create({.key = valueKey(file.importKey), .text = *file.importText})}));
    }
  }
  return cardBox(valueKey("protocol-files-" + props.identifier), std::move(children));
}

// Takes no callback and builds no control, so the card can't react to a tap.
ui::WidgetPtr ProtocolReinstallCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The opacity of 0.55 covers the whole card, border and icon included. The key sits on this
  // outer widget, so the box inside gets none.
  return ui::Opacity::create(
      {.key = valueKey("protocol-reinstall-" + props.backendName),
       .opacity = kOpacity,
       .child = cardBox(nullptr, {titleRow(AppIcons::lock, props.title), ui::SizedBox::create({.height = 6}),
                                  ui::Text::create({.data = texts.tr("protocol_status_reinstall_required"),
                                                    .style = style(KorvelPalette::muted, 13)})})});
}

}  // namespace korvel::app
