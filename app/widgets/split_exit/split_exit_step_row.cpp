/*
 * Lays out one step as a stack of two layers: the padded text column, which decides the height,
 * and the number column, pinned to the top and bottom of that height. The connector can therefore
 * stretch to fit text of any length without measuring it. The number and the last flag from the
 * props choose the colours, the connector and the space below, so the row needs to know nothing
 * about its neighbours.
 */
#include "app/widgets/split_exit/split_exit_step_row.h"

#include <string>
#include <utility>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kOutline{0x33FFFFFF};
constexpr ui::Color kConnector{0xFF30466B};

}  // namespace

// The keys hold only the number, so they are distinct within one panel, as in
// "split-exit-step-circle-2", but would repeat in a second panel on the same screen.
ui::KeyRef StepRow::circleKey(int number) {
  return ui::ValueKey<std::string>::make("split-exit-step-circle-" + std::to_string(number));
}

ui::KeyRef StepRow::connectorKey(int number) {
  return ui::ValueKey<std::string>::make("split-exit-step-connector-" + std::to_string(number));
}

// The pill button in build makes the same number == 1 test for its primary look; change both
// together, or the highlighted circle and the highlighted button end up on different steps.
ui::Color StepRow::circleFill() const { return props.number == 1 ? KorvelPalette::accent : KorvelPalette::darkSurface; }

ui::WidgetPtr StepRow::build(ui::BuildContext&) const {
  ui::WidgetList left{ui::Container::create({
      .key = circleKey(props.number),
      .decoration = ui::BoxDecoration{.color = circleFill(),
                                      .border = ui::Border::all(ui::BorderSide{.color = kOutline, .width = 1}),
                                      .shape = ui::BoxShape::circle},
      .width = kCircle,
      .height = kCircle,
      .child = ui::Center::create({.child = splitExitText(std::to_string(props.number), 12, KorvelPalette::white,
                                                          ui::FontWeight::w700, 1)}),
  })};
  // Expanded needs a bounded height, which it gets from the top and bottom of 0 in the stack
  // below. In a row 110 high the circle takes 24, 86 remain, and the gaps of 3 above and below
  // leave a line of 80. The bottom space of the text column is part of that height, so the line
  // also spans the gap between two steps.
  if (!props.isLast) {
    // Down to the row's bottom, where the next row's circle starts.
    left.push_back(ui::Expanded::create({.child = ui::Padding::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = kConnectorGap})),
        .child = ui::Container::create(
            {.key = connectorKey(props.number), .color = kConnector, .width = kConnectorWidth}),
    })}));
  }
  // The start inset of 28 + 10 = 38 keeps the text clear of the number column, which is laid over
  // this layer and takes no room of its own. Both the inset and the position are directional, so
  // they change sides together in a right-to-left language.
  ui::WidgetPtr right = ui::Padding::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional::only(
          {.start = kColumnWidth + kGap, .bottom = props.isLast ? kLastBottomGap : kBottomGap})),
      .child = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::start,
          .children = {splitExitText(props.step.title, 14, KorvelPalette::white, ui::FontWeight::w700),
                       ui::SizedBox::create({.height = 3}),
                       splitExitText(props.step.text, 12.5, KorvelPalette::muted, ui::FontWeight::w400, std::nullopt,
                                     1.35),
                       ui::SizedBox::create({.height = 8}),
                       PillButton::create({.key = ui::ValueKey<std::string>::make(props.step.elementKey),
                                           .label = props.step.buttonLabel,
                                           .onPressed = props.step.onPressed,
                                           .primary = props.number == 1,
                                           .height = kButtonHeight})},
      }),
  });
  // The text column gives the row its height; the number column is laid over its full height.
  return ui::Stack::create({
      .key = props.key,
      .children = {std::move(right),
                   ui::PositionedDirectional::create(
                       {.start = 0,
                        .top = 0,
                        .bottom = 0,
                        .width = kColumnWidth,
                        .child = ui::Column::create(
                            {.crossAxisAlignment = ui::CrossAxisAlignment::center, .children = std::move(left)})})},
  });
}

}  // namespace korvel::app::detail
