/*
 * Shows how many keys the guests use and works out how many sharing slots a typed device count
 * needs. Each edit stores the text through setState(), which triggers a rebuild, and build()
 * computes the result again with sharingSlotsNeeded(). The figures are read from the current props
 * on each build, so a new record and the typed count combine without further syncing.
 */
#include "app/widgets/share/load/sharing_capacity.h"

#include <memory>
#include <string>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/load/share_load_figures.h"
#include "app/widgets/styled_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::optional<std::int64_t> sharingSlotsNeeded(std::string_view typed, std::int64_t keyLimit) {
  // Also keeps the division below from dividing by zero.
  if (keyLimit <= 0) return std::nullopt;
  // Text that is not a whole number counts as 0 and so fails the range check below, giving the
  // same empty result as a count out of range.
  const std::int64_t count = static_cast<std::int64_t>(text::wholeNumber(typed).value_or(0));
  if (count < 1 || count > SharingCapacity::kMaxDevices) return std::nullopt;
  // Rounds up, since a partly used slot is still a whole one: with 5 keys per slot, 10 devices
  // give 14 / 5 = 2 and 11 give 15 / 5 = 3.
  return (keyLimit + count - 1) / keyLimit;
}

namespace {

// Holds only what the user typed; everything else on display is derived from the props in build().
class SharingCapacityState final : public ui::State<SharingCapacity> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const ShareLoadFigures load = ShareLoadFigures::of(widget().props.load);
    // Must precede the dereferences of the limit and the window below, which are set only when
    // this check passes. Otherwise the widget takes no space, while the typed text stays in the
    // state.
    if (!load.keyLimitKnown()) return ui::SizedBox::shrink();
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::int64_t limit = *load.draxoKeyLimit;
    // A dash marks an unknown number of used keys, which a 0 would present as a real count.
    const std::string used = load.draxoKeysUsed ? std::to_string(*load.draxoKeysUsed) : std::string("\u2014");
    const std::optional<std::int64_t> needed = sharingSlotsNeeded(_typed, limit);
    // An empty result also switches the text below to the warning colour, so message and colour
    // change together.
    const std::string result = needed ? texts.tr("capacity_slots", {{"count", std::to_string(*needed)}}) : texts.tr("capacity_invalid");
    return ui::Column::create(
        {.key = ui::ValueKey<std::string>::make(SharingCapacity::kKey),
         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {
             styledText(texts.tr("capacity_keys", {{"used", used},
                                                   {"limit", std::to_string(limit)},
                                                   {"hours", std::to_string(*load.draxoKeyWindowHours)}}),
                        KorvelPalette::white, 13, ui::FontWeight::w600, ui::TextAlign::start),
             ui::SizedBox::create({.height = 4}),
             styledText(texts.tr("capacity_semantics"), KorvelPalette::muted, 12, ui::FontWeight::w400, ui::TextAlign::start),
             ui::SizedBox::create({.height = 10}),
             ui::TextField::create({.key = ui::ValueKey<std::string>::make(SharingCapacity::kInputKey),
                                    .controller = _controller,
                                    .decoration = {.labelText = texts.tr("capacity_input"),
                                                   .hintText = SharingCapacity::kInitialCount,
                                                   .fillColor = KorvelPalette::darkSurface},
                                    .autocorrect = false,
                                    .enableSuggestions = false,
                                    .keyboardType = ui::TextInputType::number,
                                    .onChanged = [this](const std::string& typed) { setState([&] { _typed = typed; }); }}),
             ui::SizedBox::create({.height = 8}),
             ui::Text::create({.key = ui::ValueKey<std::string>::make(SharingCapacity::kResultKey),
                               .data = result,
                               .style = ui::TextStyle{.color = needed ? KorvelPalette::caption : KorvelPalette::warning,
                                                      .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                      .fontSize = 13,
                                                      .fontWeight = ui::FontWeight::w600}}),
             ui::SizedBox::create({.height = 4}),
             styledText(texts.tr("capacity_price_note"), KorvelPalette::dimCaption, 12, ui::FontWeight::w400, ui::TextAlign::start),
         }});
  }

 private:
  // Starts with the same text as the controller, so the first result already matches what the
  // field shows before any edit.
  std::string _typed = SharingCapacity::kInitialCount;
  // Created once with the state, not in build(), because a new controller on each rebuild would
  // put the initial count back after every keystroke.
  std::shared_ptr<ui::TextEditingController> _controller =
      std::make_shared<ui::TextEditingController>(SharingCapacity::kInitialCount);
};

}  // namespace

std::shared_ptr<ui::StateBase> SharingCapacity::createState() const { return std::make_shared<SharingCapacityState>(); }

}  // namespace korvel::app
