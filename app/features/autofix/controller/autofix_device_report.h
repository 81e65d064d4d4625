#pragma once

// AutofixDeviceReport: what the app tells the backend about the device when it starts a
// check: the platform, the client version, the network, the protocols tried on the service
// with their outcomes (newest first) and, once the network was measured, whether the
// internet answers directly and through the tunnel and the latency probes.
//
//   AutofixDeviceReport report{.appVersion = "1.4.0+12", .networkType = "wifi", .protocols = outcomes};
//   report = report.withNetwork(facts);   // stamps the measurement time, the flags and probes
//   startAutofix({..., .device = report.toJson()});

#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/network/autofix_network_facts.h"
#include "app/models/autofix/autofix_protocol_outcome.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct AutofixDeviceReport {
  // The protocol a dead tunnel is put down to when the report names no other.
  static constexpr const char* kDefaultProtocol = "korvel-draxo";

  std::string platform = "windows";
  // The client version ("1.4.0", "1.4.0+12" with a build number), none when unknown.
  std::optional<std::string> appVersion;
  // "wifi", "cellular", "ethernet" or "unknown".
  std::string networkType = "unknown";
  // The analytics device id; may be empty.
  std::string deviceId;
  // The backend name of the protocol in use ("korvel-draxo"); may be empty.
  std::string currentProtocol;
  std::optional<time::WallTime> measuredAt;
  // Newest first.
  std::vector<AutofixProtocolOutcome> protocols;
  std::optional<bool> directInternet;
  std::optional<bool> tunnelInternet;
  std::vector<AutofixReachProbe> probes;

  // "platform", "app_version" (null when none), "network_type", "device_id" and
  // "current_protocol" when not empty, "measured_at" (UTC) when set, "protocols" always, the
  // internet flags when set, "probes" when there is one.
  json::Json toJson() const;

  // The report stamped with a measurement: now() as the measurement time, the facts' flags
  // and reach probes (the report's own probes when the facts have none), and, when the tunnel
  // carried no traffic, a fresh "tunnel_dead" outcome first for the reported protocol in
  // place of that protocol's earlier one. No facts: the report as it is.
  AutofixDeviceReport withNetwork(const std::optional<AutofixNetworkFacts>& facts) const;

  // The clock the stamp reads: the current event loop's wall clock.
  static time::WallTime now();

  friend bool operator==(const AutofixDeviceReport&, const AutofixDeviceReport&) = default;
};

}  // namespace korvel::app
