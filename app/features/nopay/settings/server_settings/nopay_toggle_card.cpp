/*
 * Builds one settings row from its props alone: an icon tile, a column of texts that takes the
 * free width, and a switch or a spinner at the end. `value` sets the tint and the switch position,
 * `applying` adds a line and swaps the control, and `locked` only takes the switch's handler away.
 * The card keeps nothing between builds: a tap goes out through onChanged, and the caller answers
 * it with new props.
 */
#include "app/features/nopay/settings/server_settings/nopay_toggle_card.h"

#include <chrono>
#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_badge.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;
using namespace std::chrono_literals;

namespace {

constexpr auto kChange = 200ms;
constexpr double kTile = 40;
// The spinner takes the switch's place without moving the texts.
constexpr double kSwitchWidth = 52;

// Gives a null key for an empty name, so that parts left unnamed do not all carry the same
// ValueKey of an empty string.
ui::KeyRef keyOf(const std::string& name) {
  if (name.empty()) return nullptr;
  return ui::ValueKey<std::string>::make(name);
}

}  // namespace

ui::WidgetPtr NopayToggleCard::build(ui::BuildContext&) const {
  const bool on = props.value;
  // The tile's green (0.16) is stronger than the card's (0.08), so it still stands out on a tinted
  // card. While off, both use kFaint.
  ui::WidgetPtr tile = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = on ? kGood.withOpacity(0.16) : kFaint,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .width = kTile,
       .height = kTile,
       .child = ui::Icon::create({.icon = props.icon, .size = 22, .color = on ? kGood : kText})});

  ui::WidgetList titleLine = {ui::Text::create(
      {.key = keyOf(props.keys.title), .data = props.title, .style = kitText(15, kText, ui::FontWeight::w700, 1.25)})};
  // The badge goes into the same Wrap as the title, so it moves to a second line when a long title
  // leaves no room beside it.
  if (props.badge) titleLine.push_back(NopayBadge::create({.text = *props.badge}));
  ui::WidgetList texts = {
      ui::Wrap::create({.spacing = 8, .runSpacing = 4, .crossAxisAlignment = ui::WrapCrossAlignment::center,
                        .children = std::move(titleLine)}),
      ui::SizedBox::create({.height = 4}),
      ui::Text::create({.data = props.text, .style = kitText(13, kMuted, ui::FontWeight::w400, 1.3)})};
  if (props.applying) {
    texts.push_back(ui::SizedBox::create({.height = 6}));
    texts.push_back(ui::Text::create({.key = keyOf(props.keys.applying),
                                      .data = props.applyingText,
                                      .style = kitText(12, kAccent, ui::FontWeight::w600)}));
  }

  ui::WidgetPtr control;
  if (props.applying) {
    // The box is as wide as the space kept for the switch, so the expanded text column does not
    // rewrap when the two are swapped. A spinner of 20 centred in 52 leaves 16 free on either
    // side.
    control = ui::SizedBox::create(
        {.width = kSwitchWidth,
         .child = ui::Center::create({.child = ui::CircularProgressIndicator::create(
                                          {.key = keyOf(props.keys.spinner), .color = kAccent, .strokeWidth = 2,
                                           .size = 20})})});
  } else {
    // An empty handler disables the switch, whether it comes from `locked` or from a caller that
    // gave none. `locked` matters only in this branch, since an applying card has no switch.
    control = ui::Switch::create({.key = keyOf(props.keys.toggle),
                                  .value = on,
                                  .onChanged = props.locked ? std::function<void(bool)>() : props.onChanged,
                                  .activeColor = kGood});
  }

  // Only the outer frame is animated: its fill and border fade over kChange, while the tile, a
  // plain Container, changes at once. The border is 1 wide in both states, so turning the value on
  // shifts nothing inside.
  return ui::AnimatedContainer::create(
      {.key = keyOf(props.keys.card),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = on ? kGood.withOpacity(0.08) : kFaint,
                                       .border = ui::Border::all(ui::BorderSide{
                                           .color = on ? kGood.withOpacity(0.55) : kCardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kRadius))},
       .duration = kChange,
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::center,
            .children = {tile, ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.mainAxisSize = ui::MainAxisSize::min,
                                                    .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = std::move(texts)})}),
                         ui::SizedBox::create({.width = 10}), std::move(control)}})});
}

}  // namespace korvel::app
