#pragma once

// ConnectionEvents: connection telemetry. What exists so far: the global error hooks (marks
// itself installed), application errors, connect attempts and stops, written to the debug
// log under the tag "connection_events" until telemetry is sent.
//
//   ConnectionEvents::connectAttempt({.attemptId = id, .protocol = "wireguard", ...});
//   ConnectionEvents::disconnected("wireguard", "svc-1", "user", false);

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The company binding of a connection event.
struct CorporateConnectionBinding {
  std::string serviceId;
  std::string organizationId;
  std::string nodeDeviceId;
  std::string analyticsOwner;
};

// One driver start of a connect, as the event carries it.
struct ConnectAttemptEvent {
  std::optional<AccountRequestScope> scope;
  std::string attemptId;
  std::optional<std::string> analyticsOwner;
  std::optional<CorporateConnectionBinding> company;
  std::optional<std::string> detail;
  std::function<bool()> isCurrent;
  std::function<bool()> stillThisAttempt;
  int port = 0;
  std::string protocol;  // backend name
  std::string reason;    // the result reason's member name
  std::string serviceId;
  std::optional<toolkit::async::Future<json::Json>> connectedQuality;
  json::Json facts = json::Json::object();
  time::WallTime startedAt{};
  bool success = false;
};

class ConnectionEvents {
 public:
  // While both tests hold: the event "connected" or "connect_failed" with its fields.
  static toolkit::async::Future<void> connectAttempt(ConnectAttemptEvent event);
  // The event "disconnected" with the stop's source (its wire name) and the stopped tunnel.
  static void disconnected(const std::string& protocol, const std::optional<std::string>& serviceId,
                           const std::string& source, bool split);
  // The events "tunnel_down" (with the reason it went down for) and "tunnel_restored" of a
  // running tunnel that stopped carrying traffic and came back without a new connect.
  static void tunnelDown(const std::string& protocol, const std::string& serviceId, const std::string& reason);
  static void tunnelRestored(const std::string& protocol, const std::string& serviceId);
  // The event "protocol_switched" {service_id, protocol, from, to, by}; nothing when the
  // backend names `from` and `to` are equal.
  static void protocolSwitched(const std::string& by, const std::string& from, const std::string& to,
                               const std::string& serviceId);
  // The event "tunnel_reconnecting": the live tunnel began reconnecting by itself.
  static void tunnelReconnecting(const std::string& protocol, const std::string& serviceId);
  // True when the Draxo core's journal lines (oldest first) hold, after the last "carrier
  // ready" line, the line saying the core closed the tunnel to have it restarted ("carrier
  // retry closed: profile exchange kept failing temporarily"); connection_events_journal.cpp.
  static bool draxoRestartRequestedIn(const std::vector<std::string>& lines);
  // The event "connect_stuck": a connect the connecting watchdog stopped after `boundSeconds`
  // (30 or 90), how long the tunnel had been reconnecting in place, and whether one retry
  // follows.
  static void connectStuck(const std::string& protocol, std::optional<int> reconnectInPlaceSeconds, bool retry,
                           const std::optional<std::string>& serviceId, int boundSeconds);
  // The event "tunnel_no_traffic" of a connected tunnel that carried no traffic: what the
  // home page did ("reconnect", "gave_up", "switch_draxo"), the trigger of a reconnect and
  // the seconds until the next retry of a give-up.
  static void tunnelNoTraffic(const std::string& action, const std::string& protocol, const std::string& serviceId,
                              const std::optional<std::string>& trigger = std::nullopt,
                              std::optional<long long> nextRetrySec = std::nullopt);
  // The event "tunnel_spared_offline": a dead-looking tunnel spared because the device's own
  // network is down ("no_address", "no_internet"), and who asked.
  static void tunnelSparedOffline(const std::string& by, const std::string& deviceOffline, const std::string& protocol,
                                  const std::string& serviceId);
  // The event "split_connect_failed" of a split-tunnel connect that did not come up: the
  // reason, the number of routing rules, the protocol "xray" and the detail (at most 160
  // characters); connection_events_split.cpp.
  static toolkit::async::Future<void> splitConnectFailed(const std::optional<std::string>& detail,
                                                         const std::string& reason, std::size_t rules);
  static void installErrorHooks();
  static bool errorHooksInstalled();
  // Never fails.
  static void appError(const std::string& error, const std::string& place, const std::string& code = "unknown",
                       const std::optional<std::string>& stack = std::nullopt);
};

}  // namespace korvel::app
