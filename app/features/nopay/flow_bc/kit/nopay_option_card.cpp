/*
 * Draws one selectable option as a card: a tile, the title with its badge, a subtitle and a radio
 * mark. The card keeps no selection of its own; a tap only calls onTap, and the look changes when
 * the parent rebuilds it with another selected value. That one flag drives the ground, border,
 * icon colour, mark and semantics together. The card and the mark animate over the same time, so
 * they change in step.
 */
#include "app/features/nopay/flow_bc/kit/nopay_option_card.h"

#include <chrono>
#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_badge.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;
using namespace std::chrono_literals;

namespace {

// Shared by the card and its radio mark; with separate times one would finish before the other.
constexpr auto kChange = 200ms;
constexpr double kTile = 44;
constexpr double kMark = 22;

// Both states build the same container with the same fields, so its fill and border can blend from
// one to the other. Unselected, the fill is fully transparent and the child an empty box, so the
// mark keeps its 22 by 22 size and nothing shifts on selection.
ui::WidgetPtr radioMark(bool selected) {
  ui::BoxDecoration ring{.color = selected ? kAccent : ui::Color(0x00000000),
                         .border = ui::Border::all(ui::BorderSide{.color = selected ? kAccent : kMuted, .width = 2}),
                         .shape = ui::BoxShape::circle};
  return ui::AnimatedContainer::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ring,
       .width = kMark,
       .height = kMark,
       .duration = kChange,
       .child = selected ? ui::WidgetPtr(ui::Icon::create({.icon = kCheck, .size = 14, .color = kText}))
                         : ui::WidgetPtr(ui::SizedBox::create({}))});
}

}  // namespace

ui::WidgetPtr NopayOptionCard::build(ui::BuildContext&) const {
  const bool selected = props.selected;
  // A leading widget from the caller takes the icon's place and is drawn as given; only the icon
  // turns to the accent colour when selected.
  ui::WidgetPtr tile = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = kFaint,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .width = kTile,
       .height = kTile,
       .child = props.leading ? props.leading
                              : ui::WidgetPtr(ui::Icon::create({.icon = props.icon, .size = 22,
                                                                .color = selected ? kAccent : kText}))});
  ui::WidgetList titleLine = {ui::Text::create({.data = props.title, .style = kitText(15, kText, ui::FontWeight::w700)})};
  // The gap is added together with the badge, so a card without one has no stray space after its
  // title.
  if (props.badge) {
    titleLine.push_back(ui::SizedBox::create({.width = 8}));
    titleLine.push_back(NopayBadge::create({.text = *props.badge}));
  }
  // Title and badge sit in a Wrap, so a badge that does not fit beside a long title moves to the
  // next line, 4 below, instead of overflowing.
  ui::WidgetPtr texts = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Wrap::create({.runSpacing = 4,
                                      .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                      .children = std::move(titleLine)}),
                    ui::SizedBox::create({.height = 3}),
                    ui::Text::create({.data = props.subtitle, .style = kitText(13, kMuted, ui::FontWeight::w400, 1.3)})}});
  // The texts take what the fixed parts leave: padding 14 twice, tile 44, gaps 12 and 10 and mark
  // 22 make 116, so a card 320 wide has about 204 for them, less any room the border takes. The
  // Expanded is what makes long subtitles wrap inside that width.
  ui::WidgetPtr card = ui::AnimatedContainer::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration =
           ui::BoxDecoration{.color = selected ? kAccent.withOpacity(0.12) : kFaint,
                             .border = ui::Border::all(ui::BorderSide{.color = selected ? kAccent : kCardBorder,
                                                                      .width = selected ? 1.5 : 1}),
                             .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kRadius))},
       .duration = kChange,
       .child = ui::Row::create({.children = {tile, ui::SizedBox::create({.width = 12}),
                                              ui::Expanded::create({.child = texts}),
                                              ui::SizedBox::create({.width = 10}), radioMark(selected)}})});
  // Puts the card to readers as one button with its selected state, which is otherwise shown by
  // colour and the check alone. The pressable gets the card's own radius, so its ring follows the
  // card's corners.
  return ui::Semantics::create({.container = true,
                                .button = true,
                                .selected = selected,
                                .child = pressable({.onPressed = props.onTap, .ringRadius = kRadius}, std::move(card))});
}

}  // namespace korvel::app
