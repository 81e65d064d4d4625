#pragma once

// DraxoCanary: the Draxo connection modes ("auto", "d1", "d2"). The canary start records the
// mode it used for a service; a reconnect asks for it again. Until the canary exists nothing
// records a mode, so no service has one.
//
//   std::optional<std::string> m = DraxoCanary::modeFromCli(" D1 ");   // "d1"
//   std::optional<std::string> again = DraxoCanary::connectionModeFor(serviceId);

#include <optional>
#include <string>
#include <string_view>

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
};

}  // namespace korvel::app
