#pragma once

// AutofixRouteDiagram ("autofix-route"): the route a split solution sets up, as four nodes
// in a row, a quarter of the width each: you, the entry (its flag, ringed in success), the
// exit (its flag, ringed in accent) and the internet; each a 40-unit disc over a caption and
// a name line. Arrows join the discs level with their centres: you to entry in success,
// entry to exit in accent under a lock, exit to internet in the secondary text colour.
// Right to left, the nodes and arrows run from the right.
//
//   AutofixRouteDiagram::create({.entry = *solution.entry, .exit = *solution.exit, .placeName = placeName})

#include "app/features/autofix/page/solution/autofix_kind_texts.h"
#include "app/models/autofix/autofix_place.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct AutofixRouteDiagramProps {
  toolkit::ui::KeyRef key;
  AutofixPlace entry;
  AutofixPlace exit;
  autofix_page::PlaceName placeName;
};

class AutofixRouteDiagram final
    : public toolkit::ui::PropsWidget<AutofixRouteDiagram, toolkit::ui::StatelessWidget, AutofixRouteDiagramProps> {
 public:
  // The framed strip carries this key.
  static constexpr const char* kKey = "autofix-route";
  static constexpr double kDisc = 40;
  // An arrow starts and ends this far from the centres of the discs it joins.
  static constexpr double kArrowInset = 22;
  // The keys of the four nodes, in reading order.
  static constexpr const char* kNodeKeys[4] = {"autofix-route-you", "autofix-route-entry", "autofix-route-exit",
                                                "autofix-route-internet"};
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
