/*
 * Builds the JSON object that goes out with the start of a fix from what the device measured. A
 * value that was not measured is left out, so the server can tell "unknown" from a measured false
 * or an empty list.
 */
#include "app/services/autofix/autofix_device_report.h"

#include "lib/time/iso8601.h"

namespace korvel::app {

json::Json AutofixDeviceReport::toJson() const {
  json::Json out{{"platform", "windows"}};
  auto text = [&out](const char* key, const std::string& value) {
    if (!value.empty()) out[key] = value;
  };
  text("app_version", appVersion);
  text("network_type", networkType);
  text("device_id", deviceId);
  text("current_protocol", currentProtocol);
  if (measuredAt) out["measured_at"] = time::formatIso8601(*measuredAt);
  // Made an array before the loop, so a report without tried protocols still sends an empty list.
  json::Json tried = json::Json::array();
  for (const AutofixReportedProtocol& p : protocols) {
    json::Json outcome{{"protocol", p.protocol}, {"ok", p.ok}};
    if (!p.error.empty()) outcome["error"] = p.error;
    tried.push_back(std::move(outcome));
  }
  out["protocols"] = std::move(tried);
  // Tests whether the flag is known, not its value: a measured false is sent.
  if (directInternet) out["direct_internet"] = *directInternet;
  if (tunnelInternet) out["tunnel_internet"] = *tunnelInternet;
  if (!probes.empty()) {
    json::Json list = json::Json::array();
    for (const AutofixProbe& p : probes) {
      json::Json probe{{"region", p.region}, {"ok", p.ok}};
      if (p.rttMs > 0) probe["rtt_ms"] = p.rttMs;
      list.push_back(std::move(probe));
    }
    out["probes"] = std::move(list);
  }
  return out;
}

}  // namespace korvel::app
