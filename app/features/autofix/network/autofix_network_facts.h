#pragma once

// What the trouble-shooter's network measurement found: AutofixNetworkFacts (the tunnel,
// the internet and the API without the tunnel, the device link, latency probes of catalogue
// locations), AutofixReachProbe (one such probe) and AutofixNetworkSuperseded (the error
// that ends a measurement whose owner is no longer current).
//
//   AutofixNetworkFacts f{.wasConnected = true, .tunnel = false, .direct = true, .link = true};
//   log::debug("autofix", f.toString());   // "AutofixNetworkFacts(wasConnected: true, ...)"
//   if (f.noInternet()) ...

#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

struct AutofixReachProbe {
  std::string region;  // the probed package's location code
  bool ok = false;     // a latency was measured
  int rttMs = 0;       // whole milliseconds, 0 when none

  // {"region", "ok", "rtt_ms"}; "rtt_ms" only when greater than 0.
  json::Json toJson() const;
  // "region:rtt" when ok, else "region:x".
  std::string toString() const;

  friend bool operator==(const AutofixReachProbe&, const AutofixReachProbe&) = default;
};

struct AutofixNetworkFacts {
  bool wasConnected = false;
  // Traffic passed through the tunnel; none when the tunnel was not up.
  std::optional<bool> tunnel;
  bool direct = false;
  bool api = false;
  bool link = false;
  std::vector<AutofixReachProbe> reach;
  bool stuck = false;

  // Neither direct nor api, and no reach probe answered.
  bool noInternet() const;
  std::string toString() const;

  friend bool operator==(const AutofixNetworkFacts&, const AutofixNetworkFacts&) = default;
};

class AutofixNetworkSuperseded : public toolkit::async::AppException {
 public:
  static constexpr const char* kText = "autofix_network_superseded";
  AutofixNetworkSuperseded() : AppException("AutofixNetworkSuperseded", kText) {}
  std::string toString() const { return kText; }
};

}  // namespace korvel::app
