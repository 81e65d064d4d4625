#pragma once

// The assistant panel's place and height, from the room it gets. At 1000 logical pixels of
// width and more the open panel stands at the leading side in a 390 wide column beside the
// app; below that it lies over the app. Its height is compact (at most 468) or expanded to
// the whole available height, or follows the height handle while dragged.
//
//   ZelPanelHeights h = zelPanelHeights({.available = 800, .windowHeight = 800, .expanded = true});
//   h.shown == 800;  h.marginTop == 0;
//   ZelHeightChoice c = zelHeightAfterDrag(h, 420, 350);   // a downward fling: expanded

#include <optional>

namespace korvel::app {

inline constexpr double kZelBesideMinWidth = 1000;
inline constexpr double kZelPanelWidth = 390;
inline constexpr double kZelFlingVelocity = 350;

// True when the open panel stands beside the app rather than over it.
inline bool zelPanelBeside(double availableWidth) { return availableWidth >= kZelBesideMinWidth; }

struct ZelPanelRoom {
  // The height available to the panel (H), and the window's height.
  double available = 0;
  double windowHeight = 0;
  bool expanded = false;
  std::optional<double> dragHeight;
};

struct ZelPanelHeights {
  double available = 0;
  double topGap = 0;
  double compact = 0;
  bool resizable = false;
  double shown = 0;
  // 0 at the compact height, 1 at the full height.
  double fraction = 0;
  // The space above the panel.
  double marginTop = 0;
};

ZelPanelHeights zelPanelHeights(const ZelPanelRoom& room);

// A drag's height clamped to [compact, available].
double zelClampPanelHeight(const ZelPanelHeights& heights, double height);

// The expanded choice at the end of a drag at `height`, released with `velocity` (pixels per
// second, positive downwards); a cancelled drag passes 0.
bool zelExpandedAfterDrag(const ZelPanelHeights& heights, double height, double velocity);

}  // namespace korvel::app
