#pragma once

// Where the services sheet goes when it is tapped, activated from the remote, or let go after
// a drag of its island. Sizes are fractions of the sheet's area; `mid` is the middle stop, when
// the sheet has one.

#include <optional>
#include <vector>

namespace korvel::app {

struct VpnSheetToggle {
  double target = 0;
  // The target is the collapsed stop.
  bool collapses = false;
};

// A tap (plain) opens a collapsed sheet to the middle stop (the top without one) and collapses
// an open one; remote activation (step) walks collapsed -> middle -> top -> collapsed. A sheet
// within 0.02 above its collapsed stop counts as collapsed.
VpnSheetToggle vpnSheetToggleTarget(double size, double min, std::optional<double> mid, double max, bool step);

// The stops, ascending: min, the middle stop (when there is one), max.
std::vector<double> vpnSheetStops(double min, std::optional<double> mid, double max);

// The stop nearest to `size`: the first of the closest (the lower one on a tie).
double nearestVpnSheetStop(const std::vector<double>& stops, double size);

// After an island drag: the nearest stop of `size`; a fling faster than 500 px/s (positive
// downwards) moves exactly one stop from the stop nearest to where the drag began instead.
double vpnSheetSnapTarget(double size, std::optional<double> dragStart, double velocity,
                          const std::vector<double>& stops);

}  // namespace korvel::app
