/*
 * Draws one route check as a bordered chip whose look depends on its state. The state picks a
 * colour first, and that one colour then serves the mark, the ground and the border, so they
 * cannot disagree. The mark is optional, and its gap is added only with it. An unverified chip is
 * finally wrapped in an explanation for pointer users and screen readers.
 */
#include "app/features/nopay/flow_bc/kit/nopay_check_chip.h"

#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {

constexpr double kMarkSize = 13;

// Passed and applied look alike, and so do pending and unverified here; the last two are told
// apart by the mark and the dimmed name. There is no default case, so compilers that warn on
// unhandled enum values can point out a new state.
ui::Color colourOf(NopayChipState state) {
  switch (state) {
    case NopayChipState::ok:
    case NopayChipState::applied: return kGood;
    case NopayChipState::failed: return kFailure;
    case NopayChipState::pending:
    case NopayChipState::unverified: return kMuted;
  }
  // Reached only by a value outside the listed states, which then gets the neutral colour.
  return kMuted;
}

// The mark after the name; none for a quiet pending chip.
ui::WidgetPtr markOf(NopayChipState state, bool quiet, ui::Color colour) {
  switch (state) {
    case NopayChipState::ok:
    case NopayChipState::applied: return ui::Icon::create({.icon = kCheck, .size = kMarkSize, .color = colour});
    case NopayChipState::failed: return ui::Icon::create({.icon = kCross, .size = kMarkSize, .color = colour});
    case NopayChipState::unverified: return ui::Icon::create({.icon = kQuestion, .size = kMarkSize, .color = colour});
    case NopayChipState::pending:
      if (quiet) return nullptr;
      // A little smaller than the 13 of the icons and drawn in the same colour.
      return ui::CircularProgressIndicator::create({.color = colour, .strokeWidth = 1.5, .size = 10});
  }
  return nullptr;
}

}  // namespace

// Reads its texts from the context, so it must be built below a Localizations widget.
ui::WidgetPtr NopayCheckChip::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const NopayChipState state = props.chip.state;
  const ui::Color colour = colourOf(state);
  const bool pending = state == NopayChipState::pending;
  // The name is Flexible, so in a tight space it is the part that shortens while the mark keeps
  // its size.
  ui::WidgetList parts = {ui::Flexible::create(
      {.child = ui::Text::create({.data = npCheckName(texts, props.chip.category, props.countryName),
                                  .style = kitText(12, pending ? kText.withOpacity(0.5) : kText, ui::FontWeight::w600),
                                  .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis})})};
  // A null mark skips the 5-wide gap as well, so a quiet pending chip has no empty space after its
  // name.
  if (ui::WidgetPtr mark = markOf(state, props.quiet, colour)) {
    parts.push_back(ui::SizedBox::create({.width = 5}));
    parts.push_back(std::move(mark));
  }
  // The padding is directional, 10 at the start and 8 at the end, so it mirrors with the text in
  // right-to-left languages.
  ui::WidgetPtr chip = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional{10, 4, 8, 4}),
       .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.12),
                                       .border = ui::Border::all(ui::BorderSide{.color = colour.withOpacity(0.35), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(parts)})});
  // The other states return here without a tooltip or a label of their own.
  if (state != NopayChipState::unverified) return chip;
  const std::string why = npTr(texts, "check_unverified");
  // The same sentence is both tooltip and semantics label; the tooltip is kept out of the
  // semantics so that readers do not hear it twice.
  return ui::Tooltip::create(
      {.message = why,
       .excludeFromSemantics = true,
       .child = ui::Semantics::create({.container = true, .label = why, .child = std::move(chip)})});
}

}  // namespace korvel::app
