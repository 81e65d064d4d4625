/*
 * Draws the route as a row of round badges with joining lines. Scheme::build turns the pick into
 * three or four nodes in the order of travel and then puts a line between neighbours, while
 * Node::build draws a single badge with its label. Neither keeps state, so a changed pick shows
 * once the parent creates a new Scheme. The two depend on each other through Node::kBadge: the
 * lines are placed from the badge size, not measured.
 */
#include "app/features/nopay/screens/picking/nopay_pick_scheme.h"

#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/app_icons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::nopay_picking {

namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {

constexpr double kFlag = 30;

// A joining line, level with the badges' centres.
ui::WidgetPtr joint(bool highlighted) {
  // Expanded shares out the width that the fixed-width nodes leave, so a joint works only as a
  // direct child of a Row or Column. The top padding is 44 / 2 - 1 = 21, so the line covers 21 to
  // 23 and its middle meets the badge's centre at 22.
  return ui::Expanded::create(
      {.child = ui::Padding::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(0, Node::kBadge / 2 - 1, 0, 0)),
            .child = ui::Container::create({.color = highlighted ? kAccent : kCardBorder, .height = 2})})});
}

}  // namespace

ui::WidgetPtr Node::build(ui::BuildContext&) const {
  ui::WidgetPtr inner = props.icon ? ui::WidgetPtr(ui::Icon::create({.icon = *props.icon, .size = 22, .color = kText}))
                                   : npFlag(props.country, kFlag);
  // Highlighting changes the fill, the border's colour and its width (2 instead of 1) but not the
  // outer size, so the joining lines still meet the badge at the same height.
  ui::WidgetPtr badge = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = props.highlighted ? kAccent.withOpacity(0.14) : kFaint,
                                       .border = ui::Border::all(
                                           ui::BorderSide{.color = props.highlighted ? kAccent : kCardBorder,
                                                          .width = props.highlighted ? 2.0 : 1.0}),
                                       .shape = ui::BoxShape::circle},
       .width = kBadge,
       .height = kBadge,
       .child = std::move(inner)});
  // The fixed width keeps the nodes equally wide whatever their labels say; a longer label is cut
  // with an ellipsis instead of squeezing the lines.
  return ui::SizedBox::create(
      {.width = kWidth,
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .children = {
                badge, ui::SizedBox::create({.height = 6}),
                ui::Text::create({.data = props.label,
                                  .style = kitText(12, props.highlighted ? kText : kMuted, ui::FontWeight::w600),
                                  .textAlign = ui::TextAlign::center,
                                  .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis})}})});
}

ui::WidgetPtr Scheme::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const NopayPickView& pick = props.pick;
  ui::WidgetList nodes;
  nodes.push_back(Node::create({.label = npTr(texts, "pick_you"), .country = pick.homeCountryCode}));
  // Until the entry is known, its node borrows the home country's flag.
  if (pick.pair) {
    nodes.push_back(Node::create({.label = npTr(texts, "pick_entry"),
                                  .country = pick.entry ? pick.entry->country : pick.homeCountryCode,
                                  .highlighted = true}));
  }
  // Exactly one node is highlighted: the entry of a pair, otherwise this one.
  NodeProps exit{.label = npTr(texts, pick.pair ? "pick_exit" : "pick_vpn"), .highlighted = !pick.pair};
  // The shield stands in until an exit is chosen; leaving `icon` unset afterwards is what lets the
  // flag show.
  if (pick.exit) {
    exit.country = pick.exit->country;
  } else {
    exit.icon = AppIcons::shield;
  }
  nodes.push_back(Node::create(std::move(exit)));
  nodes.push_back(Node::create({.label = npTr(texts, "pick_internet"), .icon = AppIcons::globe}));

  ui::WidgetList row;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // A line goes before each node but the first, so four nodes get three lines (i = 1, 2, 3). The
    // line at i = 1 is the one that leaves the user's node.
    if (i > 0) row.push_back(joint(i == 1));
    row.push_back(nodes[i]);
  }
  // The badges' own texts are hidden from screen readers, so `label` has to speak for the whole
  // row. The top alignment below is what the padding in joint() counts from; centring the row
  // would move the lines off the badges.
  return ui::Semantics::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .container = true,
       .excludeSemantics = true,
       .label = props.label,
       .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(row)})});
}

}  // namespace korvel::app::nopay_picking
