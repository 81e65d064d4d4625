/*
 * Draws the route from the user through the entry and exit places to the internet as four equal
 * columns with three arrows between them. The column width is known only at layout time, so a
 * layout builder makes the strip: first the row of nodes, then the arrows and a lock as positioned
 * layers on top. Positions are measured from the side where reading starts, so one calculation
 * serves both directions. The painter is told the direction separately, because it draws in plain
 * left-to-right coordinates.
 */
#include "app/features/autofix/page/solution/autofix_route_diagram.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/solution/autofix_place_flag.h"
#include "app/features/autofix/page/solution/autofix_solution_icons.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace autofix_page;

namespace {

// Height of an arrow's box. The chevron reaches 4 above and below the middle and the pen adds
// about 1, so some 10 of the 12 units are used; a larger chevron needs a larger box.
constexpr double kArrowBox = 12;
constexpr double kLockSize = 12;

ui::KeyRef uiKey(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// A 2-unit line across the box ending in a chevron at its end in the reading direction.
class ArrowPainter final : public ui::CustomPainter {
 public:
  ArrowPainter(ui::Color colour, bool pointsLeft) : _colour(colour), _pointsLeft(pointsLeft) {}

  // Draws in the box's own coordinates. In a box 40 by 12 pointing right, the chevron runs from
  // (34, 2) to the tip at (39, 6) and back to (34, 10); pointing left, it runs from (6, 2) to (1,
  // 6) to (6, 10).
  void paint(ui::Canvas& canvas, ui::Size size) const override {
    ui::Paint pen = ui::Paint::stroke(_colour, 2);
    pen.strokeCap = ui::StrokeCap::round;
    pen.strokeJoin = ui::StrokeJoin::round;
    const double y = size.height / 2;
    // The tip stays 1 unit inside the box, half the pen's width, so the stroke's point is not
    // pushed over the edge.
    const double tip = _pointsLeft ? 1 : size.width - 1;
    // Offset from the tip to the open ends of the chevron, pointing back along the line: to the
    // right for a left arrow, to the left for a right one.
    const double back = _pointsLeft ? 5 : -5;
    canvas.drawLine({0, y}, {size.width, y}, pen);
    ui::Path chevron;
    chevron.moveTo(tip + back, y - 4);
    chevron.lineTo(tip, y);
    chevron.lineTo(tip + back, y + 4);
    canvas.drawPath(chevron, pen);
  }
  // Colour and direction are all the state paint reads apart from the size it is handed, so a
  // field added to the painter must be compared here too. The cast requires the old painter to be
  // an ArrowPainter as well.
  bool shouldRepaint(const ui::CustomPainter& old) const override {
    const auto& o = static_cast<const ArrowPainter&>(old);
    return o._colour != _colour || o._pointsLeft != _pointsLeft;
  }

 private:
  ui::Color _colour;
  bool _pointsLeft;
};

// One column of the diagram. The caption is a translation key that nodeView looks up, whereas the
// name is finished text, empty for the user and the internet.
struct Node {
  ui::WidgetPtr picture;
  ui::Color ring;
  const char* caption;
  std::string name;
};

ui::WidgetPtr glyph(ui::IconData icon) { return ui::Icon::create({.icon = icon, .size = 22, .color = kBodyText}); }

// Stacks disc, caption and name in a column of the given width. The name's box is 18 high even
// when the name is empty, so an unnamed node takes the same room as a named one. FittedBox with
// scaleDown shrinks a long name to fit and leaves a short one at its normal size; wrapping is off
// so that the name is measured as a single line. The width is kept from going negative: 90 leaves
// 86 for the name, and 3 leaves 0.
ui::WidgetPtr nodeView(const Node& node, double width, const char* nodeKey, const toolkit::l10n::Localizations& texts) {
  const double disc = AutofixRouteDiagram::kDisc;
  return ui::SizedBox::create(
      {.key = uiKey(nodeKey),
       .width = width,
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .children = {ui::Container::create(
                             {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                              .decoration = ui::BoxDecoration{.color = kCardSurface,
                                                              .border = ui::Border::all(ui::BorderSide{.color = node.ring, .width = 2}),
                                                              .shape = ui::BoxShape::circle},
                              .width = disc,
                              .height = disc,
                              .child = node.picture}),
                         ui::SizedBox::create({.height = 6}),
                         ui::Text::create({.data = texts.tr(node.caption),
                                           .style = t(11, {.color = kSecondaryText}),
                                           .textAlign = ui::TextAlign::center,
                                           .maxLines = 1,
                                           .overflow = ui::TextOverflow::ellipsis}),
                         ui::SizedBox::create({.height = 2}),
                         ui::SizedBox::create(
                             {.width = std::max(0.0, width - 4),
                              .height = 18,
                              .child = ui::FittedBox::create(
                                  {.fit = ui::BoxFit::scaleDown,
                                   .child = ui::Text::create({.data = node.name,
                                                              .style = t(13, {.weight = ui::FontWeight::w700}),
                                                              .softWrap = false,
                                                              .maxLines = 1})})})}})});
}

}  // namespace

ui::WidgetPtr AutofixRouteDiagram::build(ui::BuildContext& context) const {
  // Without a direction in the context the diagram reads left to right.
  const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
  // An empty name routine gives an empty name, since calling it would throw.
  auto nameOfPlace = [this](const AutofixPlace& place) { return props.placeName ? props.placeName(place) : std::string(); };
  // Listed in travel order. The index ties each node to its entry in kNodeKeys and to the arrows,
  // so the order here and there must change together.
  const std::array<Node, 4> nodes = {
      Node{glyph(icons::person), kSecondaryText, "autofix_route_you", ""},
      Node{placeFlag(props.entry, 34), kSuccess, "autofix_route_entry", nameOfPlace(props.entry)},
      Node{placeFlag(props.exit, 34), kAccent, "autofix_route_exit", nameOfPlace(props.exit)},
      Node{glyph(icons::globeMeridians), kSecondaryText, "autofix_route_internet", ""},
  };
  // Arrow i leads from node i to node i + 1 and has the base colour of the node it points to:
  // success towards the entry, accent towards the exit, secondary towards the internet.
  const std::array<ui::Color, 3> arrows = {kSuccess.withOpacity(0.8), kAccent, kSecondaryText.withOpacity(0.7)};

  // The lambda captures nodes, arrows and direction by value because it can run after build has
  // returned and its locals are gone.
  ui::WidgetPtr strip = ui::LayoutBuilder::create(
      {.builder = [nodes, arrows, rtl](ui::BuildContext& inner, const ui::BoxConstraints& constraints) -> ui::WidgetPtr {
         const toolkit::l10n::Localizations& words = ui::Localizations::of(inner);
         // Needs a bounded width: with an unlimited maximum no quarter could be taken. A strip of
         // 360 gives columns of 90.
         const double w = constraints.maxWidth / 4;
         ui::WidgetList row;
         for (std::size_t i = 0; i < nodes.size(); ++i) row.push_back(nodeView(nodes[i], w, kNodeKeys[i], words));
         ui::WidgetList layers = {ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                   .children = std::move(row)})};
         // Space between two column centres, less the inset at both ends that keeps the arrow off
         // the discs. Very narrow columns give 0 instead of a negative length.
         const double length = std::max(0.0, w - 2 * kArrowInset);
         // The columns are aligned at the top and begin with the disc, so half a disc down is the
         // middle of every disc.
         const double centreY = kDisc / 2;
         for (int i = 0; i < 3; ++i) {
           // Measured from the start edge: the left, or the right when reading right to left.
           const double start = i * w + w / 2 + kArrowInset;
           // The painter gets the direction itself, because placing the box from the right moves
           // the arrow but does not turn its chevron.
           ui::WidgetPtr arrow = ui::CustomPaint::create(
               {.key = uiKey("autofix-route-arrow-" + std::to_string(i)),
                .painter = std::make_shared<ArrowPainter>(arrows[i], rtl),
                .size = ui::Size(length, kArrowBox)});
           // Exactly one of left and right is set, and together with the width it fixes the arrow.
           // With columns of 90, arrow 1 is centred at 180 from the start edge, on the border
           // between the second and third columns, whatever the inset.
           layers.push_back(ui::Positioned::create({.left = rtl ? std::nullopt : std::optional(start),
                                                    .top = centreY - kArrowBox / 2,
                                                    .right = rtl ? std::optional(start) : std::nullopt,
                                                    .width = length,
                                                    .height = kArrowBox,
                                                    .child = std::move(arrow)}));
           // Only the middle arrow, from entry to exit, carries the lock.
           if (i == 1) {
             // Centres the lock on the arrow: with columns of 90 it spans 174 to 186 from the
             // start edge. Its top is one lock height above the arrow's box, so it rests on the
             // box without covering the line.
             const double lockStart = start + length / 2 - kLockSize / 2;
             layers.push_back(ui::Positioned::create(
                 {.left = rtl ? std::nullopt : std::optional(lockStart),
                  .top = centreY - kArrowBox / 2 - kLockSize,
                  .right = rtl ? std::optional(lockStart) : std::nullopt,
                  .width = kLockSize,
                  .height = kLockSize,
                  .child = ui::Icon::create({.key = uiKey("autofix-route-lock"),
                                             .icon = icons::lock,
                                             .size = kLockSize,
                                             .color = kAccent})}));
           }
         }
         return ui::Stack::create({.children = std::move(layers)});
       }});
  // The padding is taken off before the strip is laid out, so the four columns share the inner
  // width and not the diagram's full one.
  return ui::Container::create(
      {.key = uiKey(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 4, .vertical = 14})),
       .decoration = ui::BoxDecoration{.color = ui::Color{0x33000000},
                                       .border = ui::Border::all(ui::BorderSide{.color = kCardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = std::move(strip)});
}

}  // namespace korvel::app
