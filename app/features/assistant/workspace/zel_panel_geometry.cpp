#include "app/features/assistant/workspace/zel_panel_geometry.h"

#include <algorithm>
#include <cmath>

namespace korvel::app {

ZelPanelHeights zelPanelHeights(const ZelPanelRoom& room) {
  ZelPanelHeights h;
  h.available = std::max(0.0, room.available);
  h.topGap = std::min(0.15 * h.available, 56.0);
  h.compact = std::max(0.0, std::min({room.windowHeight * 0.46 + 48, 468.0, h.available - h.topGap}));
  h.resizable = h.available - h.compact > 1;
  // Without room to resize the panel stays compact, so that the top gap and the panel never
  // take more than the room together.
  const double target = !h.resizable ? h.compact : room.dragHeight ? *room.dragHeight : room.expanded ? h.available : h.compact;
  h.shown = zelClampPanelHeight(h, target);
  h.fraction = h.resizable ? (h.shown - h.compact) / (h.available - h.compact) : 0;
  h.marginTop = h.topGap * (1 - h.fraction);
  return h;
}

double zelClampPanelHeight(const ZelPanelHeights& heights, double height) {
  return std::clamp(height, heights.compact, std::max(heights.compact, heights.available));
}

bool zelExpandedAfterDrag(const ZelPanelHeights& heights, double height, double velocity) {
  if (std::abs(velocity) >= kZelFlingVelocity) return velocity > 0;
  return height >= heights.compact + (heights.available - heights.compact) / 2;
}

}  // namespace korvel::app
