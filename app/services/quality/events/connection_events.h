#pragma once

// ConnectionEvents: the connection telemetry. Connect results, stops, stuck connects,
// reconnects and restores, protocol switches, Draxo key rotations and renewal failures,
// split-tunnel failures, tunnel network checks, completed connection checks and app errors
// become named analytics events, every one handed to TrialOfferAnalytics through one sending
// step. A successful connect opens the telemetry session (and, for a Draxo tunnel, starts
// the tunnel quality monitor); a disconnect closes it and finishes the monitor.
//
//   ConnectionEvents::connectAttempt({.attemptId = id, .protocol = "korvel-draxo", ...}).ignore();
//   ConnectionEvents::disconnected("korvel-draxo", "svc-1", "user", false);
//   std::string safe = ConnectionEvents::scrub(coreFailureText);
//
// Telemetry observes and changes nothing: no operation fails to its caller, and every wait
// inside is bounded (network label 2 s, engine journal 3 s, connect stages 3500 ms, split
// summary 3 s). Engine journal lines never leave whole: journalExcerpt keeps recent harmless
// lines within a character budget. Everything runs on the app's event loop.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct ConnectionCheckResult;

// The company context of a corporate connect, built by the connection controller for a
// Draxo connect while the driver holds the company's organisation and node device ids.
struct CorporateConnectionBinding {
  std::string serviceId;
  std::string corporateOrganizationId;
  std::string corporateNodeDeviceId;
  // The analytics owner the company's events belong to.
  std::string analyticsOwner;

  // {"corporate_organization_id", "corporate_node_device_id"}.
  json::Json props() const;
};

// One driver start of a connect, as the connection controller reports it.
struct ConnectAttemptEvent {
  std::optional<AccountRequestScope> scope;
  std::string attemptId;
  // The analytics owner captured when the attempt began (none: signed out then).
  std::optional<std::string> analyticsOwner;
  std::optional<CorporateConnectionBinding> company;
  std::optional<std::string> detail;
  // The attempt is still wanted (false: superseded).
  std::function<bool()> isCurrent;
  // The attempt is still the newest rung of its connect.
  std::function<bool()> stillThisAttempt;
  int port = 0;          // 0 when the connect did not go through the port ladder
  std::string protocol;  // the protocol's wire name ("korvel-draxo", "xray", ...)
  std::string reason;    // the result reason's name ("success", "timeout", ...)
  std::string serviceId;
  // Extra properties of a successful connect the driver computes (added last).
  std::optional<toolkit::async::Future<json::Json>> connectedQuality;
  // A started Draxo tunnel's pending split summary properties ("split_mode", "split_rules",
  // "split_apps", "split_applied"), waited for at most 3 s.
  std::optional<toolkit::async::Future<json::Json>> splitSummary;
  // The Draxo driver's facts of this attempt (DraxoAttemptFacts): the port choice of the
  // service, and for a failure the detail's error code and how the SSH connection was cut.
  std::optional<std::string> portChoice;
  std::optional<std::string> errorCode;
  std::optional<std::string> sshSilentCut;
  json::Json facts = json::Json::object();
  time::WallTime startedAt{};
  bool success = false;
};

// What connection telemetry reads from outside; set at first use, replaced by tests.
struct ConnectionEventsSources {
  // The local clock (default: the current executor's wall clock).
  std::function<time::WallTime()> now;
  // The zone the engine stamps its journal lines in (default: the process's).
  time::UtcOffsetAt utcOffset;
  // The network label: "wifi", "cellular", "ethernet" or "unknown".
  std::function<toolkit::async::Future<std::string>()> networkType;
  // The engine's diagnostic journal, oldest line first; the app's wiring reads it over the
  // runner's Draxo channel (default: no journal).
  std::function<toolkit::async::Future<std::vector<std::string>>()> readJournal;
  // On in every ordinary run: while off nothing is recorded or read.
  bool enabled = true;
};

class ConnectionEvents {
 public:
  static constexpr std::size_t kJournalChars = 3000;

  // ---- connect attempts and stops ----

  // While the scope and both checks hold: "connected" (opens the session) or
  // "connect_failed" (with "vpn_permission_denied" first for a refused permission).
  static toolkit::async::Future<void> connectAttempt(ConnectAttemptEvent event);
  // "disconnected" with the stop's source (its wire name); closes the session and finishes
  // the quality monitor. For a Draxo tunnel the system stopped: the engine's stop reason
  // and journal excerpt.
  static void disconnected(const std::string& protocol, const std::optional<std::string>& serviceId,
                           const std::string& source, bool split);
  // Whether a connect opened the telemetry session and no disconnect closed it yet.
  static bool sessionOpen();
  // The service of the open session, none while closed.
  static std::optional<std::string> sessionServiceId();

  // ---- the live tunnel ----

  // A running Draxo tunnel stopped carrying traffic and reconnects by itself (written to the
  // debug log; remembered as a reconnect start for tunnelRestored).
  static void tunnelDown(const std::string& protocol, const std::string& serviceId, const std::string& reason);
  // "tunnel_reconnecting", at most once per service in 120 s; remembers when it began.
  static void tunnelReconnecting(const std::string& protocol, const std::string& serviceId);
  // "tunnel_restored" with "gap_sec", only after a remembered reconnect of the service.
  static void tunnelRestored(const std::string& protocol, const std::string& serviceId);
  // "protocol_switched" {service_id, protocol, from, to, by}; nothing when from equals to.
  static void protocolSwitched(const std::string& by, const std::string& from, const std::string& to,
                               const std::string& serviceId);
  // "connect_stuck": a connect the connecting watchdog stopped after `waitedSeconds`, how
  // long the tunnel had been reconnecting in place, and whether one retry follows. Notes a
  // connection failure first.
  static void connectStuck(const std::string& protocol, std::optional<int> reconnectingSeconds, bool retried,
                           const std::optional<std::string>& serviceId, int waitedSeconds);
  // "tunnel_no_traffic": "reconnect", "gave_up" or "switch_draxo", the trigger of a
  // reconnect, the seconds until the next retry. Notes a connection failure first.
  static void tunnelNoTraffic(const std::string& action, const std::string& protocol, const std::string& serviceId,
                              const std::optional<std::string>& trigger = std::nullopt,
                              std::optional<long long> nextRetrySec = std::nullopt);
  // "tunnel_spared_offline": a dead-looking tunnel spared because the device's own network
  // is down ("no_address", "no_internet", "online"), and who asked.
  static void tunnelSparedOffline(const std::string& by, const std::string& deviceOffline, const std::string& protocol,
                                  const std::string& serviceId);

  // ---- Draxo ----

  static void draxoKeyRotated(const std::string& serviceId);
  // "draxo_renew_failed", at most once per service, stage and reason in 600 s. The detail
  // comes redacted already.
  static void draxoRenewFailed(const std::optional<std::string>& detail, const std::string& reason,
                               const std::string& serviceId, const std::string& stage);
  // Whether the engine's journal of the last five minutes says it closed the tunnel to
  // have it restarted (no carrier became ready after that). False without a journal.
  static toolkit::async::Future<bool> draxoRestartRequested();
  // The same decision over given lines (oldest first).
  static bool draxoRestartRequestedIn(const std::vector<std::string>& lines);

  // ---- others ----

  // "split_connect_failed": the reason, the number of routing rules, "xray", the detail.
  static toolkit::async::Future<void> splitConnectFailed(const std::optional<std::string>& detail,
                                                         const std::string& reason, std::size_t rules);
  // "tunnel_network_check" with the check's properties and "network".
  static toolkit::async::Future<void> tunnelNetworkCheck(json::Json properties);
  // "connection_check_completed" with the result's facts, verdict and advice.
  static toolkit::async::Future<void> connectionCheckCompleted(const ConnectionCheckResult& result,
                                                               const std::optional<std::string>& network);

  // ---- texts of the engine journal and of errors ----

  // The text with e-mail addresses, bearer tokens, secrets and key-like runs redacted
  // (scrubDiagnosticText).
  static std::string scrub(std::string_view text);
  // Recent harmless journal lines (each at most 400 characters) joined with "\n", within
  // `maxChars`: those stamped from `since` minus 2 s on, or the last 30 when `since` is
  // absent or no line carries a stamp.
  static std::string journalExcerpt(const std::vector<std::string>& lines, std::optional<time::WallTime> since,
                                    std::size_t maxChars = kJournalChars);
  // The newest "stopping: ..." reason, or line telling of a revoked access or a carrier
  // down; at most 160 characters.
  static std::optional<std::string> stopReason(const std::vector<std::string>& lines);
  // The cause of the last carrier drop since `since` ("carrier down, cause <cause>").
  static std::optional<std::string> carrierCause(const std::vector<std::string>& lines,
                                                 std::optional<time::WallTime> since);
  // The instant of a line's leading "MM-DD HH:MM:SS " stamp in the sources' zone, in the
  // year that puts it at most a day after `now`.
  static std::optional<time::WallTime> _lineTime(std::string_view line, time::WallTime now);

  // ---- app errors ----

  // Chains the process's unhandled-error handler once: every error escaping the UI
  // framework or asynchronous work becomes an "app_error" event.
  static void installErrorHooks();
  static bool errorHooksInstalled();
  // "app_error" {error, code, where, [stack], occurrence_count, occurrence_index, repeated,
  // first_seen_at, last_seen_at}; recorded also while signed out. Never fails.
  static void appError(const std::string& error, const std::string& place, const std::string& code = "unknown",
                       const std::optional<std::string>& stack = std::nullopt);

  // ---- tests ----

  static ConnectionEventsSources& sources();
  // Closes the session and forgets every table, the registry, the sources and that the
  // error hooks were installed (a test that installs them restores the handler before them
  // with a ScopedUnhandledErrorHandler).
  static void resetForTesting();
};

}  // namespace korvel::app
