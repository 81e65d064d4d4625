/*
 * Picks the size the sheet should move to after a tap, a remote activation or the end of an island
 * drag. The functions keep no state: the caller passes in the current size and the limits and gets
 * a size back. vpnSheetSnapTarget needs its list in the ascending order vpnSheetStops returns,
 * because it reads a higher index as a larger size.
 */
#include "app/widgets/home/sheet_frame/vpn_sheet_stops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace korvel::app {

VpnSheetToggle vpnSheetToggleTarget(double size, double min, std::optional<double> mid, double max, bool step) {
  // A middle stop has to lie more than 0.005 below max to count: with max 0.9, 0.896 is ignored.
  // vpnSheetStops applies the same test, so taps and drags agree on the stops.
  const bool twoStops = mid && max > *mid + 0.005;
  double target = min;
  if (size <= min + 0.02) {
    target = twoStops ? *mid : max;
  } else if (step && twoStops) {
    target = size >= max - 0.02 ? min : max;
  }
  return {.target = target, .collapses = target <= min + 0.005};
}

std::vector<double> vpnSheetStops(double min, std::optional<double> mid, double max) {
  std::vector<double> stops{min};
  if (mid && max > *mid + 0.005) stops.push_back(*mid);
  stops.push_back(max);
  return stops;
}

// The list must not be empty, since the result of min_element is dereferenced; vpnSheetSnapTarget
// returns before calling it in that case.
double nearestVpnSheetStop(const std::vector<double>& stops, double size) {
  return stops[static_cast<std::size_t>(std::distance(
      stops.begin(), std::min_element(stops.begin(), stops.end(), [size](double a, double b) {
        return std::abs(a - size) < std::abs(b - size);
      })))];
}

double vpnSheetSnapTarget(double size, std::optional<double> dragStart, double velocity,
                          const std::vector<double>& stops) {
  if (stops.empty()) return size;
  if (!dragStart || std::abs(velocity) <= 500) return nearestVpnSheetStop(stops, size);
  // With stops 0.3, 0.55 and 0.9, a drag begun at 0.57 and flung at 800 starts from 0.55, index 1,
  // and ends at index 0, which is 0.3.
  const double from = nearestVpnSheetStop(stops, *dragStart);
  const auto at = std::find(stops.begin(), stops.end(), from);
  auto index = static_cast<long>(std::distance(stops.begin(), at));
  // Downwards (0 or more) shrinks the sheet: one stop lower.
  index += velocity >= 0 ? -1 : 1;
  index = std::clamp(index, 0L, static_cast<long>(stops.size()) - 1);
  return stops[static_cast<std::size_t>(index)];
}

}  // namespace korvel::app
