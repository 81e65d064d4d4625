#pragma once

// KillSwitchSettings: the kill switch, the user's wish that the device stays behind the
// tunnel. No system-wide fail-closed filter backs it on this platform: it is the stored
// preference "kill_switch_enabled" (absent: off) that makes the app keep a tunnel up, and
// the native hooks the controller calls around every start and stop, which have nothing
// native to talk to here and answer at once. It also writes the controller's trace lines.
//
//   bool on = co_await KillSwitchSettings::isEnabled();
//   bool stored = co_await KillSwitchSettings::setEnabled(true);
//   KillSwitchSettings::trace("switch to 42/vless: hold armed");   // "[KorvelTrace] ..."

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class KillSwitchSettings {
 public:
  static constexpr const char* kEnabledKey = "kill_switch_enabled";

  // False when absent; a failed read logs "KillSwitchSettings.isEnabled error: " and the
  // error and answers false.
  static toolkit::async::Future<bool> isEnabled();
  // True once the store has written the value; a failure logs
  // "KillSwitchSettings.setEnabled prefs error: " and the error and answers false.
  static toolkit::async::Future<bool> setEnabled(bool value);

  // No native preference request is ever outstanding here: true at once.
  static toolkit::async::Future<bool> nativePreferencesDrained() { return toolkit::async::makeReadyFuture(true); }
  // No native on-demand setting here: both complete at once.
  static toolkit::async::Future<void> clearOnDemand() { return toolkit::async::makeReadyFuture(); }
  static toolkit::async::Future<void> syncFromNative() { return toolkit::async::makeReadyFuture(); }
  // No native connection status here: none (the status probe answers instead).
  static toolkit::async::Future<std::optional<std::string>> connectionStatus() {
    return toolkit::async::makeReadyFuture(std::optional<std::string>());
  }

  // The controller's trace line: "[KorvelTrace] " and the text, at debug level.
  static toolkit::async::Future<void> trace(const std::string& text);
};

}  // namespace korvel::app
