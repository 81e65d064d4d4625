/*
 * Draws the three bars of the ladder and the labels under them for whatever width the parent
 * offers. The bar widths depend on that width, so the work happens in a layout builder: it asks
 * NopayCLadderShape for widths and fills, passes them to one Segment per bar, and places the
 * labels from the same widths so that they follow the bars. Positions are given as start and end,
 * so the ladder mirrors itself in right-to-left text.
 */
#include "app/features/nopay/flow_c/checks/nopay_c_ladder_bars.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_c/checks/nopay_c_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {

constexpr double kLabelGap = 8;
// The second stage's label stops this far before its bar ends, clear of the paid label.
constexpr double kStage2LabelInset = 26;

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Half the bar's height as the radius makes the ends full half circles; track and fill share it so
// that their ends match.
ui::BorderRadiusGeometry rounded() {
  return ui::BorderRadiusGeometry(ui::BorderRadius::circular(Segment::kHeight / 2));
}

ui::WidgetPtr label(std::string text, ui::Color colour, ui::TextAlign align) {
  return ui::Text::create({.data = std::move(text),
                           .style = kitText(11, colour, ui::FontWeight::w600),
                           .textAlign = align,
                           .maxLines = 1,
                           .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

ui::WidgetPtr Segment::build(ui::BuildContext&) const {
  const double width = std::max(0.0, props.width);
  const double fill = std::clamp(props.fill, 0.0, 1.0);
  ui::BoxDecoration track{.color = nopay_c_look::track, .borderRadius = rounded()};
  if (outlineShown()) track.border = ui::Border::all(ui::BorderSide{.color = nopay_c_look::outline, .width = 1});
  ui::WidgetPtr filled;
  // At a fill of 0 the child stays null and only the track is drawn.
  if (fill > 0) {
    ui::BoxDecoration face{.borderRadius = rounded()};
    // The gradient spans the filled part and not the whole track, so both of its end colours show
    // however short the fill is.
    face.gradient = ui::LinearGradient{.begin = ui::AlignmentDirectional::centerStart,
                                       .end = ui::AlignmentDirectional::centerEnd,
                                       .colors = {nopay_c_look::fillFrom, nopay_c_look::fillTo}};
    // Align lets the face keep its own width inside the fixed-size track and holds it to the start
    // edge, from where it grows.
    filled = ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                                .child = ui::Container::create({.decoration = face, .width = width * fill, .height = kHeight})});
  }
  return ui::Container::create({.decoration = track, .width = width, .height = kHeight, .child = filled});
}

// The builder runs during layout, after this method has returned, so it captures a copy of the
// values and not a reference to the props.
ui::WidgetPtr Ladder::build(ui::BuildContext&) const {
  const NopayCPageValues values = props.values;
  return ui::LayoutBuilder::create({.builder = [values](ui::BuildContext& context, const ui::BoxConstraints& c) -> ui::WidgetPtr {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const NopayCLadderShape shape = NopayCLadderShape::of(values, c.maxWidth);
    const auto& w = shape.widths;
    const double gap = NopayCLadderShape::kGap;
    // Splits the ladder into two cases, first stage or later; the labels' words and colours hang
    // on it.
    const bool later = values.stage >= 2;
    const std::string m1 = std::to_string(values.m1);
    const std::string m2 = std::to_string(values.m2);

    // The second bar asks for an outline only before stage 2 begins, the third in every stage.
    ui::WidgetPtr bars = ui::Row::create({.children = {
        Segment::create({.key = keyed(std::string(kBarKeyPrefix) + "1"), .width = w[0], .fill = shape.fills[0]}),
        ui::SizedBox::create({.width = gap}),
        Segment::create({.key = keyed(std::string(kBarKeyPrefix) + "2"),
                         .width = w[1],
                         .fill = shape.fills[1],
                         .outlined = values.stage < 2}),
        ui::SizedBox::create({.width = gap}),
        Segment::create({.key = keyed(std::string(kBarKeyPrefix) + "3"), .width = w[2], .fill = shape.fills[2], .outlined = true}),
    }});
    // Just one of the two stage labels is green and uses the "now" words, the one of the current
    // stage; the other is muted.
    ui::WidgetPtr first = later ? label(npBcTr(texts, "c3_stage1", {{"m", m1}}), kMuted, ui::TextAlign::start)
                                : label(npBcTr(texts, "c3_stage1_now", {{"m", m1}}), kGood, ui::TextAlign::start);
    ui::WidgetPtr second = later ? label(npBcTr(texts, "c3_stage2_now", {{"m", m2}}), kGood, ui::TextAlign::end)
                                 : label(npBcTr(texts, "c3_stage2", {{"m", m2}}), kMuted, ui::TextAlign::end);
    ui::WidgetPtr paid = ui::Row::create(
        {.mainAxisAlignment = ui::MainAxisAlignment::end,
         .children = {ui::Icon::create({.icon = nopay_c_look::infinity, .size = 14, .color = kMuted}),
                      ui::SizedBox::create({.width = 4}),
                      ui::Flexible::create({.child = label(npBcTr(texts, "c3_forever"), kMuted, ui::TextAlign::end)})}});
    // The labels share one line and their boxes overlap on purpose. With bars of 60 and 180, the
    // first box reaches 0.45 * 180 = 81 into the second bar, while the second box starts with that
    // bar and is 180 - 26 = 154 wide. Its text is aligned to the end, so the two texts stay apart
    // as long as the second is no longer than 154 - 81 = 73. The max calls matter on narrow
    // ladders: a second bar of 20 would give a width of -6.
    ui::WidgetPtr labels = ui::SizedBox::create(
        {.height = kLabelHeight,
         .child = ui::Stack::create(
             {.clipBehavior = ui::Clip::none,
              .children = {
                  ui::PositionedDirectional::create(
                      {.start = 0, .top = 0, .width = std::max(0.0, w[0] + gap + 0.45 * w[1]), .child = std::move(first)}),
                  ui::PositionedDirectional::create({.start = w[0] + gap,
                                                     .top = 0,
                                                     .width = std::max(0.0, w[1] - kStage2LabelInset),
                                                     .child = std::move(second)}),
                  ui::PositionedDirectional::create(
                      {.top = 0, .end = 0, .width = kPaidLabelWidth, .child = std::move(paid)}),
              }})});
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = {std::move(bars), ui::SizedBox::create({.height = kLabelGap}),
                                            std::move(labels)}});
  }});
}

}  // namespace korvel::app::detail
