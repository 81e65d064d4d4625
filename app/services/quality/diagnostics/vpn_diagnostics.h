#pragma once

// VpnDiagnostics: the per-attempt diagnostics of a tunnel start. Every connect attempt gets
// an attempt id (a random version-4 UUID); when a native start failed (timed out or erred),
// the attempt is reported to the backend ("/vpn/diagnostics") with the kind of network the
// device is on, and recorded as the analytics event "tunnel_dead". A started tunnel takes no
// counter samples here, so it is neither reported nor recorded.
//
//   std::string id = VpnDiagnostics::newAttemptId();
//   VpnDiagnostics::reportAttempt({.scope = scope, .attemptId = id, .outcome = VpnAttemptOutcome::timedOut, ...});
//   std::string label = co_await VpnDiagnostics::detectNetworkType();   // "wifi", "ethernet", ...
//
// The report is dropped at every step where the account, the caller's currency test or its
// relevance test no longer hold. Nothing of it ever reaches the caller: failures are debug
// lines ("[VpnDiagnostics] skipped: ", "[VpnDiagnostics] report dropped: "). Runs on the
// app's event loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// How the native start ended, as the connection controller reads its connect result:
// success, a timeout, or any other reason.
enum class VpnAttemptOutcome { started, timedOut, errored };
using VpnBridgeOutcome = VpnAttemptOutcome;

// The report's outcome; its wire value is outcomeWireName's.
enum class VpnConnectOutcome { ok, noHandshake, handshakeNoRx, error };
std::string_view outcomeWireName(VpnConnectOutcome outcome);

// One reading of the tunnel's traffic counters while a start is watched. None are taken on
// this platform; the type keeps the classification's shape.
struct VpnCounterSample {
  time::Duration elapsed{};
  std::int64_t rxBytes = 0;
  std::int64_t txBytes = 0;
  bool handshake = false;
};

// The network labels.
inline constexpr std::string_view kNetworkWifi = "wifi";
inline constexpr std::string_view kNetworkCellular = "cellular";
inline constexpr std::string_view kNetworkEthernet = "ethernet";
inline constexpr std::string_view kNetworkUnknown = "unknown";

struct VpnDiagnosticsReport {
  std::string serviceId;
  std::string protocol;  // backend name
  std::string attemptId;
  VpnConnectOutcome outcome = VpnConnectOutcome::error;
  int endpointPort = 0;
  std::string platform = "windows";
  std::optional<std::string> clientVersion;
  std::string networkType = std::string(kNetworkUnknown);
  std::int64_t durationSec = 0;
  std::int64_t rxBytes = 0;
  std::int64_t txBytes = 0;
  std::optional<std::string> errorText;

  // The body posted: "service_id" (a number when the id is decimal digits only), "protocol",
  // "attempt_id", "outcome", "endpoint_port", "rx_bytes", "tx_bytes", "duration_sec",
  // "network_type", "platform", "client_version" (null when unknown) and "error_text" (left
  // out when empty), in that order.
  json::Json toJson() const;
};

struct VpnAttemptReport {
  std::optional<AccountRequestScope> scope;
  std::string attemptId;
  VpnAttemptOutcome outcome = VpnAttemptOutcome::errored;
  std::optional<std::string> analyticsOwner;
  int port = 0;
  std::optional<std::string> detail;
  std::function<bool()> isCurrent;
  std::string protocol;  // backend name
  std::string serviceId;
  // The relevance test: for a started tunnel, holds while the tunnel is still this
  // attempt's. Unset: always relevant.
  std::function<bool()> stillAlive;
};

struct VpnReportBuildArgs {
  std::string attemptId;
  VpnBridgeOutcome outcome = VpnBridgeOutcome::errored;
  std::optional<std::string> clientVersion;
  time::Duration elapsed{};
  int port = 0;
  std::optional<std::string> errorText;
  std::string networkType = std::string(kNetworkUnknown);
  std::string protocol;
  std::vector<VpnCounterSample> samples;
  std::string serviceId;
};

// What an observation uses of the world, each replaceable (tests); an unset member is the
// production default: the backend's report sender, "an access token is held" and the
// machine's interfaces.
struct VpnDiagnosticsSources {
  std::function<toolkit::async::Future<void>(json::Json body, std::optional<AccountRequestScope> scope,
                                             CurrencyTest relevant)>
      post;
  std::function<bool()> isAuthenticated;
  std::function<toolkit::async::Future<std::string>()> networkType;
};

class VpnDiagnostics {
 public:
  static std::string newAttemptId();

  // Starts observeAttempt in the background and returns at once.
  static void reportAttempt(VpnAttemptReport report);
  // Completes when the report was posted or dropped; never fails.
  static toolkit::async::Future<void> observeAttempt(VpnAttemptReport report);

  // The report of an attempt, or none when classify gives no outcome.
  static std::optional<VpnDiagnosticsReport> buildReport(VpnReportBuildArgs args);
  // errored: error; timed out without samples: noHandshake; started without samples: none.
  static std::optional<VpnConnectOutcome> classify(VpnBridgeOutcome outcome, const std::vector<VpnCounterSample>& samples);

  // The label of the machine's network: the names of its interfaces with an address that is
  // neither loopback nor link-local, classified. Never fails ("unknown").
  static toolkit::async::Future<std::string> detectNetworkType();
  // "wifi" when any name is Wi-Fi, else "cellular", else "ethernet", else "unknown"; tunnel
  // interfaces are ignored.
  static std::string classifyNetworkType(const std::vector<std::string>& interfaceNames);

  // Replaces the sources (unset members: the defaults). resetSources goes back to defaults.
  static void setSources(VpnDiagnosticsSources sources);
  static void resetSources();
};

}  // namespace korvel::app
