#pragma once

// MediaQueryData: what the view and the platform tell the widget tree about the screen.
// The back end fills it and hands it to the binding (WidgetsBinding::handleMetricsChanged);
// MediaQuery (media_query.h) passes it down.
//
//   padding      the parts of the view that system UI covers minus the keyboard (the safe
//                area insets a SafeArea keeps clear)
//   viewPadding  the same without the keyboard correction (does not shrink when a keyboard
//                covers the bottom)
//   viewInsets   the parts fully covered by system UI, typically the on-screen keyboard
//
//   MediaQueryData data{.size = {400, 720}, .devicePixelRatio = 2, .padding = EdgeInsets::only({.top = 24})};
//   data.removePadding({.top = true})

#include <iosfwd>
#include <vector>

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/widgets/ambient/brightness.h"
#include "platform/toolkit/ui/widgets/ambient/display_feature.h"

namespace korvel::toolkit::ui {

enum class Orientation { portrait, landscape };

// How the user moves between controls: by pointer and touch, or by directional keys only
// (a TV remote), where every control must be reachable by focus.
enum class NavigationMode { traditional, directional };

struct MediaQueryData {
  Size size;
  double devicePixelRatio = 1.0;
  double textScaleFactor = 1.0;
  Brightness platformBrightness = Brightness::light;
  EdgeInsets padding;
  EdgeInsets viewPadding;
  EdgeInsets viewInsets;
  EdgeInsets systemGestureInsets;
  bool alwaysUse24HourFormat = false;
  bool accessibleNavigation = false;
  bool invertColors = false;
  bool highContrast = false;
  bool disableAnimations = false;
  bool boldText = false;
  NavigationMode navigationMode = NavigationMode::traditional;
  std::vector<DisplayFeature> displayFeatures;

  // Which sides remove* helpers clear.
  struct SideFlags {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
  };

  Orientation orientation() const { return size.width > size.height ? Orientation::landscape : Orientation::portrait; }

  // The padding (and view padding, each at least zero) of the given sides set to zero, as a
  // widget that has already kept them clear passes it on.
  MediaQueryData removePadding(SideFlags sides) const;
  MediaQueryData removeViewInsets(SideFlags sides) const;
  MediaQueryData removeViewPadding(SideFlags sides) const;

  bool operator==(const MediaQueryData&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MediaQueryData& data);

}  // namespace korvel::toolkit::ui
