/*
 * Turns the device report into the JSON sent with a new check and stamps it with the network
 * measurement. _start collects the report from the owner, passes it through withNetwork and then
 * calls toJson for startAutofix. withNetwork changes a copy, so the caller must use the returned
 * report.
 */
#include "app/features/autofix/controller/autofix_device_report.h"

#include <utility>

#include "lib/time/iso8601.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

json::Json AutofixDeviceReport::toJson() const {
  json::Json out = json::Json::object();
  out["platform"] = platform;
  out["app_version"] = appVersion ? json::Json(*appVersion) : json::Json(nullptr);
  out["network_type"] = networkType;
  if (!deviceId.empty()) out["device_id"] = deviceId;
  if (!currentProtocol.empty()) out["current_protocol"] = currentProtocol;
  if (measuredAt) out["measured_at"] = time::formatIso8601(*measuredAt);
  json::Json outcomes = json::Json::array();
  for (const AutofixProtocolOutcome& outcome : protocols) outcomes.push_back(outcome.toJson());
  out["protocols"] = std::move(outcomes);
  // An unset flag is left out, so a connection that was not measured is not reported as false.
  if (directInternet) out["direct_internet"] = *directInternet;
  if (tunnelInternet) out["tunnel_internet"] = *tunnelInternet;
  if (!probes.empty()) {
    json::Json list = json::Json::array();
    for (const AutofixReachProbe& probe : probes) list.push_back(probe.toJson());
    out["probes"] = std::move(list);
  }
  return out;
}

AutofixDeviceReport AutofixDeviceReport::withNetwork(const std::optional<AutofixNetworkFacts>& facts) const {
  if (!facts) return *this;
  const time::WallTime at = now();
  // The protocol in use wins, then the newest one tried. With none in use, outcomes A and B and a
  // dead tunnel, A becomes current and the list is A dead, then B.
  std::string protocol = currentProtocol;
  if (protocol.empty() && !protocols.empty()) protocol = protocols.front().protocol;
  // An unset tunnel result means not measured and does not count as dead.
  const bool tunnelDead = facts->tunnel == false;

  std::vector<AutofixProtocolOutcome> outcomes;
  if (tunnelDead) {
    // The dead tunnel is the newest word on its protocol: it replaces that protocol's
    // earlier outcome.
    const std::string dead = protocol.empty() ? kDefaultProtocol : protocol;
    outcomes.push_back({.protocol = dead, .connected = true, .traffic = false, .reason = "tunnel_dead", .at = at});
    for (const AutofixProtocolOutcome& outcome : protocols) {
      if (outcome.protocol != dead) outcomes.push_back(outcome);
    }
  } else {
    outcomes = protocols;
  }
  if (protocol.empty() && tunnelDead) protocol = kDefaultProtocol;

  AutofixDeviceReport stamped = *this;
  stamped.currentProtocol = std::move(protocol);
  stamped.measuredAt = at;
  stamped.protocols = std::move(outcomes);
  stamped.directInternet = facts->direct;
  stamped.tunnelInternet = facts->tunnel;
  if (!facts->reach.empty()) stamped.probes = facts->reach;
  return stamped;
}

// Outside an event loop the system clock is read instead.
time::WallTime AutofixDeviceReport::now() {
  if (toolkit::async::Executor* executor = toolkit::async::Executor::current()) return executor->clock().wallNow();
  return time::SystemClock::instance().wallNow();
}

}  // namespace korvel::app
