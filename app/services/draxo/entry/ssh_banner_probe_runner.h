#pragma once

// SshBannerProbeRunner: tells quickly whether nodes' SSH services can be reached from this
// network, before anything costlier (a backend connect, a tunnel start) is spent on them.
// Used by the test drive's route picker and by the Draxo entry ranking, each with a spec of
// its own.
//
//   SshBannerProbeRunner runner(executor.clock(), {.lookUp = SshBannerProbeRunner::systemLookUp()});
//   std::vector<ProbeTarget> targets = {{"c1", "single", "Frankfurt", "198.18.0.7", 22, "eu"}, ...};
//   Future<std::vector<ProbeResult>> all =
//       runner.probeAll(targets, NopayProbeSpec{}, [](const ProbeResult& r) { ... as each arrives ... });
//   if (r[0].ok) ... r[0].ms, r[0].port ...     else r[0].errCode: "timeout", "refused", ...
//
// One attempt opens a TCP connection within the attempt's time-out (timeout_ms, capped at
// 2500 ms), waits for the first data for the rest of it (never less than 250 ms), sends
// nothing and closes at once; it succeeds when the first bytes (up to 8, Latin-1) begin
// "SSH-". A target gets up to `tries` attempts on its own port; only "timeout" leads to a
// further one. After the first failure that is neither "no_route" nor "dns", the fallback
// ports (without the target's own) are raced once, all at once, each within the attempt's
// time-out capped at 1500 ms; the first that sees a banner wins. Error codes: "timeout"
// (no connection in time, or an unclassified failure), "refused", "no_route", "dns" (the
// host name does not resolve, or names are not looked up), "tcp_no_banner" (connected, but
// no SSH banner in time). Times are measured on the given clock; timers run on the executor
// current at the call. Never fails.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

// One node to probe. `cid` keys the result; `label` and `region` are carried for reports.
struct ProbeTarget {
  std::string cid;
  std::string kind;  // "single" or "entry"
  std::string label;
  std::string host;  // a name or a numeric address
  int port = 22;
  std::string region;
};

// How probes run. `port` is kept as sent: every target is probed on its own port. `enough`
// and `grace_ms` are read by whoever decides when a measurement has seen enough.
struct NopayProbeSpec {
  int port = 22;
  int timeout_ms = 2000;
  int tries = 2;
  int enough = 3;
  int grace_ms = 650;

  time::Duration timeout() const { return std::chrono::milliseconds(timeout_ms); }
  time::Duration grace() const { return std::chrono::milliseconds(grace_ms); }
  NopayProbeSpec copyWith(int timeoutMs) const {
    NopayProbeSpec copy = *this;
    copy.timeout_ms = timeoutMs;
    return copy;
  }
  friend bool operator==(const NopayProbeSpec&, const NopayProbeSpec&) = default;
};

struct ProbeResult {
  ProbeResult() = default;
  // A result made from its parts is labelled with its id.
  ProbeResult(std::string cid, bool ok, std::int64_t ms, int tries, std::optional<std::string> errCode, int port)
      : cid(cid), ok(ok), ms(ms), tries(tries), errCode(std::move(errCode)), port(port), label(std::move(cid)) {}

  std::string cid;
  bool ok = false;
  std::int64_t ms = 0;
  int tries = 0;                         // attempts made on the target's own port
  std::optional<std::string> errCode;    // set when not ok
  int port = 22;                         // the port whose banner answered; 22 when not ok
  std::string label;                     // the target's label
};

class SshBannerProbeRunner {
 public:
  static constexpr int kMaxTimeoutMs = 2500;
  static constexpr int kMaxFallbackTimeoutMs = 1500;
  static constexpr int kMinBannerWaitMs = 250;
  static const std::vector<int>& kDefaultFallbackPorts();  // 2083, 2087, 2096, 8880, 24443, 44443

  using LookUp = std::function<toolkit::async::Future<std::vector<toolkit::io::net::IpAddress>>(std::string host)>;
  using OnResult = std::function<void(const ProbeResult&)>;

  struct Settings {
    // Raced when a target's own port fails; a setting so that tests point them at their own
    // listeners.
    std::vector<int> fallbackPorts = kDefaultFallbackPorts();
    // Host names to addresses; unset: names are not looked up and answer "dns".
    LookUp lookUp;
  };

  explicit SshBannerProbeRunner(const time::Clock& clock);
  SshBannerProbeRunner(const time::Clock& clock, Settings settings);

  // One result per target, in target order; `onResult` sees each result as it arrives.
  toolkit::async::Future<std::vector<ProbeResult>> probeAll(std::vector<ProbeTarget> targets, NopayProbeSpec spec,
                                                           OnResult onResult = {}) const;
  toolkit::async::Future<ProbeResult> probeOne(ProbeTarget target, NopayProbeSpec spec) const;

  // The error code of a failed connection: from the error's message and the system's
  // message of its code.
  static std::string socketCode(std::string_view message, std::string_view osMessage);

  // The system's name lookup on a process-wide resolver.
  static LookUp systemLookUp();

  // The Draxo entry ranking's form: a runner on the current executor's clock that never
  // looks names up.
  static toolkit::async::Future<std::vector<ProbeResult>> probeAll(std::vector<ProbeTarget> targets,
                                                                  NopayProbeSpec spec, std::vector<int> fallbackPorts);

 private:
  const time::Clock* _clock;
  Settings _settings;
};

}  // namespace korvel::app
