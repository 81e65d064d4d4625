#pragma once

// DraxoEntryCandidates: the further entry nodes the backend offers for a service, one signed
// envelope each, and the order a connect tries them in. An enrollment reply's
// "entry_candidates" replaces a service's list (or clears it); a connect then ranks its
// primary envelope and the candidates by a quick SSH-banner probe of their entry endpoints,
// so that the tunnel starts through an entry that answers.
//
//   DraxoEntryCandidates::record("svc-1", reply["entry_candidates"]);
//   std::vector<std::string> order = co_await DraxoEntryCandidates::rank("svc-1", primary);
//
// Lists are kept in memory for this process only, keyed by the trimmed service id, in the
// order received, without repeats and never empty. Ranking: the primary ("c0") and then the
// stored candidates other than it ("c1", ...); with one candidate, fewer than two endpoints
// to probe, an endpoint on a test or local address (isTestOrLocalDraxoAddress), no answer, a
// failed probe or one past the bound, the order stays as it is. Otherwise the primary comes
// first when it answered at all, then the answering candidates by their time (ties keep
// their order), then the rest in order. Runs on the app's event loop; never fails.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/draxo/entry/ssh_banner_probe_runner.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct DraxoEntryEndpoint {
  std::string host;
  int port = 22;
  friend bool operator==(const DraxoEntryEndpoint&, const DraxoEntryEndpoint&) = default;
};

class DraxoEntryCandidates {
 public:
  // How a ranking probes; every host and port is a setting so that tests can point the
  // probe at their own listeners.
  struct Settings {
    NopayProbeSpec spec{.port = 22, .timeout_ms = 1800, .tries = 1, .enough = 1, .grace_ms = 450};
    time::Duration bound = std::chrono::milliseconds(1900);
    std::vector<int> fallbackPorts = SshBannerProbeRunner::kDefaultFallbackPorts();
  };
  static void configure(Settings settings);
  static const Settings& settings();

  // Stores the envelopes among `value` for the service (texts that have the envelope shape,
  // objects whose JSON text has it), or clears the service's list when there are none or
  // `value` is not a list. An empty id does nothing.
  static void record(std::string_view serviceId, const json::Json& value);
  // The stored list, or an empty one.
  static std::vector<std::string> candidatesFor(const std::optional<std::string>& serviceId);
  // The entry endpoint named by the envelope's payload: a non-empty host and a port of 1 to
  // 65535 (22 when the payload names none); none on any problem.
  static std::optional<DraxoEntryEndpoint> endpointOf(std::string_view envelope);
  static toolkit::async::Future<std::vector<std::string>> rank(std::optional<std::string> serviceId, std::string primary);

  // The order given the candidates (primary first) and the probe's results of the labelled
  // ones ("c<index>").
  static std::vector<std::string> order(const std::vector<std::string>& candidates,
                                        const std::vector<ProbeResult>& results);

  // Forgets every list and the settings (tests, a new world).
  static void reset();
};

}  // namespace korvel::app
