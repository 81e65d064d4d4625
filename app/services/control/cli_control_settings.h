#pragma once

// CliControlSettings: whether the local control channel is on, the preference
// "cli_control_enabled" (absent: off). Failures are logged and read as off / not stored.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class CliControlSettings {
 public:
  static constexpr const char* kPreferenceKey = "cli_control_enabled";

  static toolkit::async::Future<bool> isEnabled();
  // True once stored.
  static toolkit::async::Future<bool> setEnabled(bool enabled);
};

}  // namespace korvel::app
