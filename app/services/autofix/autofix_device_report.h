#pragma once

// AutofixDeviceReport: what the device sees of a broken connection, sent as "device" when
// a fix starts: the platform, the app, the network, each protocol tried with its outcome,
// whether the internet answers directly and through the tunnel, and the region probes.
//
//   report.toJson() == {"platform": "windows", "app_version": "1.4.0", "network_type": "wifi",
//                       "protocols": [{"protocol": "draxo", "ok": false, "error": "timeout"}], ...}

#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct AutofixReportedProtocol {
  std::string protocol;
  bool ok = false;
  // Why it failed; empty: not sent.
  std::string error;
};

struct AutofixProbe {
  std::string region;
  bool ok = false;
  // Sent only when above 0.
  int rttMs = 0;
};

struct AutofixDeviceReport {
  std::string appVersion;
  std::string networkType;
  std::string deviceId;
  std::string currentProtocol;
  std::optional<time::WallTime> measuredAt;
  std::vector<AutofixReportedProtocol> protocols;
  std::optional<bool> directInternet;
  std::optional<bool> tunnelInternet;
  std::vector<AutofixProbe> probes;

  // "platform" is always "windows"; texts only when not empty; "measured_at" in UTC ISO 8601
  // when known; "protocols" always; the internet flags when known; "probes" when any.
  json::Json toJson() const;
};

}  // namespace korvel::app
