#pragma once

// ScreenInformation: the monitors, their areas and scale.
//
//   screens->screens()          // Future<std::vector<ScreenInfo>>, the primary first
//   screens->primaryScreen()    // Future<std::optional<ScreenInfo>>

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

// A rectangle in logical pixels of the desktop.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenInfo {
  std::string name;
  ScreenRect geometry;
  // Without panels and docks (the work area).
  ScreenRect availableGeometry;
  double devicePixelRatio = 1.0;
  // Dots per inch the desktop uses for this screen (96 at scale 1).
  double logicalDpi = 96.0;
  bool primary = false;
  friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

class ScreenInformation {
 public:
  virtual ~ScreenInformation() = default;

  virtual toolkit::async::Future<std::vector<ScreenInfo>> screens() = 0;
  virtual toolkit::async::Future<std::optional<ScreenInfo>> primaryScreen() = 0;
};

}  // namespace korvel::plugins
