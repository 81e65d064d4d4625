/*
 * Shows a modal dialog in which one preset and one destination are chosen, and hands both back as
 * a single result. Taps on the rows only change the two fields of the dialog's state and rebuild
 * it, which moves the radio marks. Apply packs the fields into a PresetApplyResult and closes the
 * route with it, while Cancel closes it with an empty value. The future from showPresetDialog
 * turns either outcome into an optional for the caller.
 */
#include "app/widgets/relay_rules/preset_dialog.h"

#include <any>
#include <memory>
#include <utility>

#include "app/services/split_exits/split_tunnel_presets.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/relay_rules/relay_choice_rows.h"
#include "app/widgets/relay_rules/relay_dialog_close.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr label(const std::string& text) {
  return ui::Text::create({.data = text, .style = face(13, KorvelPalette::muted, ui::FontWeight::w600)});
}

// Holds the pending choice while the dialog is open. The marks on the rows are derived from the
// two fields at each build, so a field must change inside setState for the screen to follow.
class PresetDialogState final : public ui::State<PresetDialog> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const PresetDialogProps& props = widget().props;
    ui::WidgetList content{label(texts.tr("split_tunnel_preset_list_label")), ui::SizedBox::create({.height = 6})};
    for (const SplitTunnelPreset& preset : generalSplitTunnelPresets()) {
      // Copied because the row's callback runs long after this loop and must not depend on the
      // preset it came from.
      const std::string id = preset.id;
      // The key is the prefix plus the id, so "streaming" gives "split-tunnel-preset-streaming".
      // The mark comes from comparing ids, so a tap that sets a new id unmarks the former row in
      // the same rebuild.
      content.push_back(relayChoiceRow({.key = key(PresetDialog::kPresetPrefix + id),
                                        .title = texts.tr(preset.nameKey),
                                        .description = texts.tr(preset.descriptionKey),
                                        .selected = _selectedPresetId == id,
                                        .onSelected = [this, id] { setState([&] { _selectedPresetId = id; }); }}));
    }
    content.push_back(ui::SizedBox::create({.height = 8}));
    content.push_back(ui::Text::create(
        {.data = texts.tr("split_tunnel_preset_disclaimer"), .style = face(11, KorvelPalette::dimCaption, ui::FontWeight::w400)}));
    content.push_back(ui::SizedBox::create({.height = 16}));
    content.push_back(label(texts.tr("split_tunnel_rule_destination_label")));
    content.push_back(ui::SizedBox::create({.height = 6}));
    // The rows come back as a temporary list that lives until the loop ends, so each one can be
    // moved into the dialog's column. Both groups share that column but keep separate selections:
    // choosing a destination leaves the preset as it was.
    for (ui::WidgetPtr& row : relayDestinationRows({.keyPrefix = PresetDialog::kDestinationPrefix,
                                                    .destinations = props.destinations,
                                                    .labelOf = props.labelOf,
                                                    .selected = _selectedDestination,
                                                    .directLabel = texts.tr("split_tunnel_direct"),
                                                    .onSelected = [this](std::optional<std::string> id) {
                                                      // The inner lambda refers to the callback's own
                                                      // parameter, so it relies on setState running it
                                                      // before returning. An empty id is stored as it is
                                                      // and marks the direct row.
                                                      setState([&] { _selectedDestination = std::move(id); });
                                                    }})) {
      content.push_back(std::move(row));
    }

    // The column takes only the height of its children and sits in a scroll view, so a long list
    // of presets and services scrolls instead of overflowing the dialog. The buttons are passed as
    // actions, outside that scroll view, and stay in reach.
    return ui::AlertDialog::create({
        .title = ui::Text::create({.data = texts.tr("split_tunnel_preset_dialog_title"),
                                   .style = face(19, KorvelPalette::white, ui::FontWeight::w700)}),
        .content = ui::SingleChildScrollView::create(
            {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                          .children = std::move(content)})}),
        .actions = {SecondaryTextButton::create({.key = key(PresetDialog::kCancelKey),
                                                 .label = texts.tr("cancel"),
                                                 .onPressed = [this] { closeRelayDialog(this->context(), {}); }}),
                    PrimaryTextButton::create({.key = key(PresetDialog::kApplyKey),
                                               .label = texts.tr("split_tunnel_apply_preset"),
                                               .onPressed = [this] { submit(); },
                                               .width = 160,
                                               .height = 44,
                                               .fontSize = 14})},
        .backgroundColor = KorvelPalette::darkSurface,
    });
  }

 private:
  // The mounted check comes before context() is read; the one inside closeRelayDialog runs only
  // after that.
  void submit() {
    if (!mounted()) return;
    // The std::any must hold exactly a PresetApplyResult, the type showPresetDialog asks for when
    // it reads the route's result. Change both places together.
    closeRelayDialog(context(), std::any(PresetApplyResult{.presetId = _selectedPresetId,
                                                      .destinationServiceId = _selectedDestination}));
  }

  // Apply works without any tap on a row: the result is then "streaming" with no destination,
  // meaning direct. The initial id should be one that generalSplitTunnelPresets lists, since
  // otherwise no preset row starts out marked.
  std::string _selectedPresetId = PresetDialog::kInitialPresetId;
  std::optional<std::string> _selectedDestination;
};

}  // namespace

std::shared_ptr<ui::StateBase> PresetDialog::createState() const { return std::make_shared<PresetDialogState>(); }

// The props are moved into the builder, which owns them while the route is up and copies them into
// the widget at each call, so the builder can run more than once.
toolkit::async::Future<std::optional<PresetApplyResult>> showPresetDialog(ui::BuildContext& context,
                                                                          PresetDialogProps props) {
  return ui::showDialog(context, {.builder = [props = std::move(props)](ui::BuildContext&) {
                                    return PresetDialog::create(props);
                                  }})
      .then([](const std::any& result) { return ui::routeResultAs<PresetApplyResult>(result); });
}

}  // namespace korvel::app
