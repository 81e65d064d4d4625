#pragma once

// SshBannerProbeRunner: probes several SSH endpoints at once and tells, per endpoint, whether
// it greeted with an SSH banner and how long that took. The route picker's probe types, as
// the Draxo entry ranking uses them.
//
//   std::vector<ProbeTarget> targets = {{"c0", "entry", "c0", "198.18.0.7", 22, ""}, ...};
//   std::vector<ProbeResult> r = co_await SshBannerProbeRunner::probeAll(targets, NopayProbeSpec{});
//   if (r[0].ok) ... r[0].ms, r[0].port ...
//
// A try connects to the target's host and port within the time-out (capped at 2500 ms) and
// reads the first bytes; it answers when they begin "SSH-" (probeSshBannerOnce). When every
// try failed and the host is a numeric address, the fallback ports (without the target's own)
// are tried at once within the time-out capped at 1500 ms; the first that answers counts.
// A host name is never resolved ("dns"). Error codes: "dns", "timeout" (the bound ran out),
// "refused" (the connection ended without a banner before the bound). Times are measured on
// the executor's clock. Never fails; runs on the executor current at the call.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct ProbeTarget {
  std::string label;
  std::string kind;
  std::string name;
  std::string host;
  int port = 0;
  std::string extra;
};

struct NopayProbeSpec {
  int port = 22;
  int timeout_ms = 1800;
  int tries = 1;
  int enough = 1;
  int grace_ms = 450;
};

struct ProbeResult {
  std::string label;
  bool ok = false;
  std::int64_t ms = 0;
  int tries = 0;
  std::string error;  // empty when ok
  int port = 0;       // the port that answered; 0 when none did
};

class SshBannerProbeRunner {
 public:
  static constexpr int kMaxTimeoutMs = 2500;
  static constexpr int kMaxFallbackTimeoutMs = 1500;
  static const std::vector<int>& kDefaultFallbackPorts();  // 2083, 2087, 2096, 8880, 24443, 44443

  // One result per target, in target order. `fallbackPorts` defaults to the list above.
  static toolkit::async::Future<std::vector<ProbeResult>> probeAll(std::vector<ProbeTarget> targets,
                                                                   NopayProbeSpec spec,
                                                                   std::vector<int> fallbackPorts = kDefaultFallbackPorts());
};

}  // namespace korvel::app
