/*
 * Turns the measurement's results into JSON and log text, and derives from them whether there was
 * no internet at all.
 */
#include "app/features/autofix/network/autofix_network_facts.h"

namespace korvel::app {

namespace {

std::string flagText(bool value) { return value ? "true" : "false"; }

std::string flagText(const std::optional<bool>& value) { return value ? flagText(*value) : "null"; }

}  // namespace

json::Json AutofixReachProbe::toJson() const {
  json::Json out{{"region", region}, {"ok", ok}};
  // A probe that is ok with 0 ms leaves the time out here, yet toString still prints it, as in
  // "de:0".
  if (rttMs > 0) out["rtt_ms"] = rttMs;
  return out;
}

std::string AutofixReachProbe::toString() const { return region + ":" + (ok ? std::to_string(rttMs) : "x"); }

bool AutofixNetworkFacts::noInternet() const {
  // The tunnel and link flags have no say here; with an empty probe list, direct and api both
  // being false is enough for true.
  if (direct || api) return false;
  for (const AutofixReachProbe& probe : reach) {
    if (probe.ok) return false;
  }
  return true;
}

std::string AutofixNetworkFacts::toString() const {
  std::string out = "AutofixNetworkFacts(wasConnected: " + flagText(wasConnected) + ", tunnel: " + flagText(tunnel) +
                    ", direct: " + flagText(direct) + ", api: " + flagText(api) + ", link: " + flagText(link);
  if (stuck) out += ", stuck";
  if (!reach.empty()) {
    out += ", reach: [";
    for (std::size_t i = 0; i < reach.size(); ++i) {
      if (i > 0) out += ", ";
      out += reach[i].toString();
    }
    out += "]";
  }
  return out + ")";
}

}  // namespace korvel::app
