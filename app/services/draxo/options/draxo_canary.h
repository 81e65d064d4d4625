#pragma once

// DraxoCanary: the Draxo connection modes ("auto", "d1", "d2") a connect asks for, and the
// one name under which the driver reaches the start options, the feature grants, the user's
// Draxo settings and the carrier facts. Those live in app/services/draxo/options
// (DraxoStartOptions, DraxoDiagnosticSettings, draxoCarrierFactsFromJournal); the members
// here only forward to them.
//
//   std::optional<std::string> m = DraxoCanary::modeFromCli(" D1 ");   // "d1"
//   std::optional<std::string> again = DraxoCanary::connectionModeFor(serviceId);
//   json::Json options = co_await DraxoCanary::prepare(serviceId, deviceId);

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/services/draxo/options/draxo_carrier_facts.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoCanary {
 public:
  // Trimmed and lower-cased: "" and "auto" give "auto", "1" and "d1" give "d1", "2" and "d2"
  // give "d2"; anything else none.
  static std::optional<std::string> modeFromCli(std::string_view text);

  // The mode the last canary start recorded for the service; none when the last record is
  // for another service or there is none.
  static std::optional<std::string> connectionModeFor(const std::string& serviceId);

  // The mode a connect asks for: records the pair when the id is not empty and the mode is
  // "auto", "d1" or "d2"; clears the record otherwise.
  static void setConnectionMode(const std::string& serviceId, const std::optional<std::string>& mode);

  // What a canary start used (kept in memory for this run).
  static void recordStart(std::string serviceId, std::string mode);
  static void reset();

  // The start options of a start (DraxoStartOptions).
  static toolkit::async::Future<json::Json> prepare(std::string serviceId, std::string deviceId) {
    return DraxoStartOptions::prepare(std::move(serviceId), std::move(deviceId));
  }
  static json::Json startOptions(const std::string& grantText, const std::vector<std::string>& features,
                                 const std::string& mode, bool batterySaver,
                                 const std::optional<std::vector<std::string>>& carrierPorts) {
    return DraxoStartOptions::startOptions(grantText, features, mode, batterySaver, carrierPorts);
  }
  static std::vector<std::string> grantFeatures(const std::optional<std::string>& grantText) {
    return DraxoStartOptions::grantFeatures(grantText);
  }
  static std::optional<time::WallTime> grantExpiry(const std::optional<std::string>& grantText) {
    return DraxoStartOptions::grantExpiry(grantText);
  }
  static toolkit::async::Future<std::optional<std::string>> _grant(std::string serviceId, std::string deviceId) {
    return DraxoStartOptions::_grant(std::move(serviceId), std::move(deviceId));
  }
  static toolkit::async::Future<std::optional<std::string>> loadGrant(
      std::optional<std::string> stored, std::function<toolkit::async::Future<std::optional<std::string>>()> refresh) {
    return DraxoStartOptions::loadGrant(std::move(stored), std::move(refresh));
  }
  // Replaces where grants come from (unset: the backend's features call), keeping the
  // configured storage.
  static void setFetchGrant(DraxoStartOptions::FetchGrant fetchGrant);

  // The user's settings (DraxoDiagnosticSettings).
  static toolkit::async::Future<std::string> diagnosticMode();
  static toolkit::async::Future<void> setDiagnosticMode(std::string mode);
  static toolkit::async::Future<bool> batterySaver();
  static toolkit::async::Future<bool> setBatterySaver(bool on);
  static std::string modeFor(const std::string& serviceId, const std::string& storedMode);

  // The pool and protocol of the running tunnel from the core's diagnostic lines.
  static DraxoCarrierFacts fromJournal(const std::vector<std::string>& lines) {
    return draxoCarrierFactsFromJournal(lines);
  }
};

}  // namespace korvel::app
