#pragma once

// The user's Draxo settings in secure storage: the diagnostic mode and the battery saver.
//
//   std::string mode = co_await DraxoDiagnosticSettings::diagnosticMode();   // "auto", "d1", "d2"
//   co_await DraxoDiagnosticSettings::setDiagnosticMode("d2");
//   bool saver = co_await DraxoDiagnosticSettings::batterySaver();
//   bool kept = co_await DraxoDiagnosticSettings::setBatterySaver(true);   // false: not stored
//
// Keys: "draxo_diagnostic_mode" ("d1" or "d2"; absent: "auto"), the older "draxo_force_draxo1"
// ("1" means "d1"; read only when no mode is stored, removed whenever a mode is set) and
// "draxo_battery_saver" ("1"; absent: off). A storage failure reads as "auto" and off; only
// setBatterySaver reports one. The storage is DraxoStartOptions' configured one.

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoDiagnosticSettings {
 public:
  static constexpr const char* kModeKey = "draxo_diagnostic_mode";
  static constexpr const char* kLegacyForceKey = "draxo_force_draxo1";
  static constexpr const char* kBatterySaverKey = "draxo_battery_saver";

  static bool isMode(const std::string& mode) { return mode == "auto" || mode == "d1" || mode == "d2"; }

  static toolkit::async::Future<std::string> diagnosticMode();
  static toolkit::async::Future<void> setDiagnosticMode(std::string mode);
  static toolkit::async::Future<bool> batterySaver();
  static toolkit::async::Future<bool> setBatterySaver(bool on);

  // The mode a start of the service uses: the connect's own mode when one was recorded for
  // it, else the stored one.
  static std::string modeFor(const std::string& serviceId, const std::string& storedMode);
};

}  // namespace korvel::app
