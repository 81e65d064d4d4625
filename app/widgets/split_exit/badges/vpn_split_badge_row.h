#pragma once

// VpnSplitBadgeRow: where a service's split sends traffic, as a row (key
// "vpn-split-badge-row", 6 of space above) that starts with the split chip. With one
// country exit (besides, maybe, the direct one) that fits the width: its mark, its location
// label on one line (key "vpn-split-country") and the direct mark (key "vpn-split-direct")
// when traffic also leaves directly. Otherwise the flag form: as many exit marks as fit (one
// to four; keys "vpn-split-flag-" and the position), 3 apart, then "+" and the number of the
// rest. Without exits, the chip alone. Centred or aligned to the start.
//
//   VpnSplitBadgeRow::create({.exits = route.splitExits, .centered = true})

#include <optional>
#include <string>

#include "app/services/split_exits/split_exits.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct VpnSplitBadgeRowProps {
  toolkit::ui::KeyRef key;
  std::optional<SplitExits> exits;
  bool centered = false;
};

class VpnSplitBadgeRow final
    : public toolkit::ui::PropsWidget<VpnSplitBadgeRow, toolkit::ui::StatelessWidget, VpnSplitBadgeRowProps> {
 public:
  static constexpr int kMaxMarks = 4;
  static constexpr double kMark = 18;
  // A mark and the gap after it, as the flag form counts them.
  static constexpr double kMarkStep = 21;
  static constexpr double kChipGap = 6;

  // How many marks the flag form shows in `available` width (unbounded: infinity) for a chip
  // of `chipWidth`, `count` exits and a "+N" text of `moreWidth`: one to four, no more than
  // there are.
  static int flagCount(double available, double chipWidth, int count, double moreWidth);

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
