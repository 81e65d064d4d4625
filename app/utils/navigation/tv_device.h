#pragma once

// TvDevice: the process-wide switch that turns the app into its TV-console mode. The app's
// entry sets it once, before the first screen, from the launch arguments; everything else
// only reads it, so every reader sees the value set at start.
//
//   TvDevice::adoptLaunchArguments(context.arguments());   // once, in the entry
//   if (TvDevice::isOn()) ...                               // anywhere, afterwards
//
// In TV mode focus highlights are always drawn (a remote control drives the focus);
// otherwise the toolkit chooses them from the last kind of input. The highlight strategy is
// set on the focus manager of the current widgets binding, which the entry creates first.

#include <string>
#include <string_view>
#include <vector>

namespace korvel::app {

class TvDevice {
 public:
  static constexpr std::string_view kLaunchArgument = "--television";

  // TV mode: off until adoptLaunchArguments set it.
  static bool isOn();
  // TV mode is on exactly when one argument equals "--television" (case matters). Only the
  // first call sets the switch; later calls change nothing. Answers the switch's value.
  static bool adoptLaunchArguments(const std::vector<std::string>& arguments);

 private:
  friend struct TvDeviceTesting;
  // Sets TV mode and the focus highlight strategy; answers the new value.
  static bool _apply(bool on);
};

// For tests only: puts the switch back to its state at process start.
struct TvDeviceTesting {
  static void reset();
};

}  // namespace korvel::app
