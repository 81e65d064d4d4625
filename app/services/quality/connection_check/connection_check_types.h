#pragma once

// The values of one connection check: the steps and their results, the verdict and the
// advice it ends with, the DNS scope, the leak check, the facts the verdict is decided on and
// the finished result. Member names of the enumerations are written into events and reports
// as they stand (toString), so they are part of the wire.
//
//   ConnectionCheckFacts facts{.withoutVpn = StepResult::skipped, .tunnel = StepResult::passed, ...};
//   facts[ConnectionCheckStep::dns] == StepResult::failed;
//   if (facts.connectFailed()) ...;  std::optional<std::string> key = facts.localRecoveryKey();

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/call_results/connect_result.h"
#include "app/services/quality/connection_check/tunnel_adapter_state.h"
#include "lib/time/clock.h"

namespace korvel::app {

// In the order the check runs them.
enum class ConnectionCheckStep { withoutVpn, tunnel, dns, egress };
inline constexpr std::array<ConnectionCheckStep, 4> kConnectionCheckSteps = {
    ConnectionCheckStep::withoutVpn, ConnectionCheckStep::tunnel, ConnectionCheckStep::dns, ConnectionCheckStep::egress};

enum class StepResult { passed, failed, skipped };

enum class ConnectionVerdict {
  working,
  noDeviceInternet,
  networkRestricted,
  tunnelNotUp,
  dnsBlocked,
  noEgress,
  trafficBypassesVpn,
  splitSendsOthersDirect,
  inconclusive,
  tunnelAdapterNotReady,
  noVpnSelected,
};

// What the check advises; the check's page offers a button for those with an action.
enum class ConnectionCheckAdvice {
  none,
  checkDeviceNetwork,
  connect,
  switchToDraxo,
  changeLocation,
  contactSupport,
  reconnect,
  fixSplitTunneling,
  chooseVpn,
};

// Which host sets resolved through the tunnel: the app's own API hosts, the public ones.
enum class DnsScope { unknown, full, ownOnly, publicOnly, none };

enum class LeakStatus { unknown, none, detected };
enum class LeakReason { routes, exitIsDirectIp };

// Member names ("withoutVpn", "passed", "tunnelNotUp", "switchToDraxo", "ownOnly", ...).
std::string_view toString(ConnectionCheckStep step);
std::string_view toString(StepResult result);
std::string_view toString(ConnectionVerdict verdict);
std::string_view toString(ConnectionCheckAdvice advice);
std::string_view toString(DnsScope scope);
std::string_view toString(LeakStatus status);
std::string_view toString(LeakReason reason);

struct LeakCheck {
  LeakStatus status = LeakStatus::unknown;
  std::optional<LeakReason> reason;

  friend bool operator==(const LeakCheck&, const LeakCheck&) = default;
};
// "LeakCheck(detected, routes)", "LeakCheck(unknown, null)".
std::string toString(const LeakCheck& check);
std::ostream& operator<<(std::ostream& out, const LeakCheck& check);

struct ConnectionCheckOutcome {
  ConnectionVerdict verdict = ConnectionVerdict::inconclusive;
  ConnectionCheckAdvice advice = ConnectionCheckAdvice::contactSupport;

  friend bool operator==(const ConnectionCheckOutcome&, const ConnectionCheckOutcome&) = default;
};
// "ConnectionCheckOutcome(working, none)".
std::string toString(const ConnectionCheckOutcome& outcome);
std::ostream& operator<<(std::ostream& out, const ConnectionCheckOutcome& outcome);

// The outcomes whose advice is fixed.
inline constexpr ConnectionCheckOutcome kCheckWorking{ConnectionVerdict::working, ConnectionCheckAdvice::none};
inline constexpr ConnectionCheckOutcome kCheckInconclusive{ConnectionVerdict::inconclusive,
                                                           ConnectionCheckAdvice::contactSupport};
inline constexpr ConnectionCheckOutcome kCheckNoDeviceInternet{ConnectionVerdict::noDeviceInternet,
                                                               ConnectionCheckAdvice::checkDeviceNetwork};
inline constexpr ConnectionCheckOutcome kCheckNoVpnSelected{ConnectionVerdict::noVpnSelected,
                                                            ConnectionCheckAdvice::chooseVpn};
inline constexpr ConnectionCheckOutcome kCheckAdapterNotReady{ConnectionVerdict::tunnelAdapterNotReady,
                                                              ConnectionCheckAdvice::reconnect};
inline constexpr ConnectionCheckOutcome kCheckSplitOthersDirect{ConnectionVerdict::splitSendsOthersDirect,
                                                                ConnectionCheckAdvice::fixSplitTunneling};
inline constexpr ConnectionCheckOutcome kCheckBypassesVpn{ConnectionVerdict::trafficBypassesVpn,
                                                          ConnectionCheckAdvice::reconnect};

// What the verdict is decided on.
struct ConnectionCheckFacts {
  StepResult withoutVpn = StepResult::skipped;
  StepResult tunnel = StepResult::skipped;
  StepResult dns = StepResult::skipped;
  StepResult egress = StepResult::skipped;
  TunnelAdapterState adapter = TunnelAdapterState::unknown;
  bool dnsOwnOnly = false;
  bool locationChangeOffered = true;
  bool draxoOffered = false;
  bool usingDraxo = false;
  bool relayEnabled = false;
  // Whether the last connect failed as the caller believed; read only without a connect result.
  bool connectFailedHint = false;
  // The last connect attempt's result for this service and protocol.
  std::optional<ConnectResult> connectResult;
  // Asked only when the internet without the VPN failed.
  bool deviceLinkUp = false;
  LeakStatus leak = LeakStatus::unknown;
  bool splitOthersDirect = false;
  bool vpnSelected = true;

  StepResult operator[](ConnectionCheckStep step) const;
  // With a connect result: it did not end in success or superseded; else the hint.
  bool connectFailed() const;
  // The text key of a local fix for the failed connect (the tunnel failed and the connect
  // failed), or none.
  std::optional<std::string> localRecoveryKey() const;
};

struct ConnectionCheckResult {
  ConnectionCheckFacts facts;
  ConnectionCheckOutcome outcome;
  DnsScope dnsScope = DnsScope::unknown;
  // When the check started (wall time; reports write it in UTC).
  time::WallTime startedAt{};
  std::int64_t tookMs = 0;
  std::string protocol;
  std::string serviceId;
  std::string location;
  std::string exitIp;       // empty without a trace
  std::string exitCountry;  // empty when the trace named none
  std::string apiHost;      // empty when no API host was reached
  std::optional<LeakReason> leakReason;
  // Extra report lines ("routes: tunnel"), in the order added.
  std::vector<std::string> notes;
};

}  // namespace korvel::app
