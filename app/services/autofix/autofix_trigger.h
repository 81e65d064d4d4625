#pragma once

// AutofixTrigger: the trouble-shooter's memory of how connecting to each service has gone
// lately, and the decision whether the home screen offers the trouble-shooter.
//
//   AutofixTrigger::recordConnect("wireguard", result, "svc-1");   // every finished attempt
//   AutofixTrigger::recordStuck("wireguard", "svc-1");             // a connect that hung
//   AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");    // a health check saw none
//   AutofixTrigger::recordGaveUp("wireguard", "svc-1");            // the watchdog gave up
//   std::optional<AutofixTriggerReason> why = AutofixTrigger::reasonFor(service);
//   AutofixTrigger::revision().addListener(...);                   // raised by every change
//
// One record per trigger key (a service id; every "free:" id shares "free:saved"), made on
// first use and kept for the life of the process; nothing is persisted. A record keeps the
// protocol tried last, the latest outcome of each protocol, the connect failures of the last
// 600 s (at most one per 20 s), whether the health watchdog gave up on the tunnel, the
// moments of the last traffic, connect, missing traffic, disconnect and dismissal, and a
// fresh period (240 s after the user's own service was connected right after the free test
// drive) in which failures are not counted and nothing is offered. After markOffline, for
// 90 s, failed and stuck connects of every service go unrecorded.
//
// Ignored, and never held against a service: empty service ids, superseded attempts, the
// platform's VPN permission and system extension refusals, failures to hand this computer's
// DNS to the tunnel, and connects of a protocol whose engine this system lacks. Each record taken is also a debug line (tag "autofix").
// Everything runs on the app's event loop; records are changed in place.

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/autofix/autofix_protocol_outcome.h"
#include "app/services/call_results/connect_result.h"
#include "app/utils/revision_counter.h"
#include "lib/time/clock.h"

namespace korvel::app {

class ActiveService;

// Why the home screen offers the trouble-shooter: connecting failed recently, the tunnel
// carries no traffic and the watchdog gave up, or the backend says the service needs a fix.
enum class AutofixTriggerReason { connectFailed, tunnelDead, server };

// "AutofixTriggerReason.connectFailed".
std::string toString(AutofixTriggerReason reason);
inline std::ostream& operator<<(std::ostream& out, AutofixTriggerReason reason) { return out << toString(reason); }

// What the trigger itself knows is wrong with a service (AutofixTrigger::localReason).
enum class AutofixLocalReason { none, tunnelDead, connectFailed };

class AutofixTrigger {
 public:
  static constexpr time::Duration kFailureWindow = std::chrono::seconds(600);
  static constexpr time::Duration kFailureSpacing = std::chrono::seconds(20);
  static constexpr time::Duration kOfflineQuiet = std::chrono::seconds(90);
  static constexpr time::Duration kFreshPeriod = std::chrono::seconds(240);
  static constexpr std::size_t kDetailCodePoints = 300;
  // The one record every free-tier service shares.
  static constexpr std::string_view kFreeKey = "free:saved";

  // --- Feeders (each ignores an empty service id) ---
  // A finished connect attempt of the protocol (backend name).
  static void recordConnect(const std::string& protocol, const ConnectResult& result, const std::string& serviceId);
  // A connect that hung and was abandoned; an empty protocol stores no outcome.
  static void recordStuck(const std::string& protocol, const std::string& serviceId);
  // A traffic check of a live tunnel: traffic clears the failures and the gave-up mark.
  static void recordTraffic(bool traffic, const std::string& protocol, const std::string& serviceId);
  // The health watchdog gave up: no traffic even after a reconnect.
  static void recordGaveUp(const std::string& protocol, const std::string& serviceId);
  static void recordDisconnected(const std::optional<std::string>& serviceId);
  // The service works again (a fix worked).
  static void resolved(const std::string& serviceId);
  // The user waved the card away.
  static void dismiss(const std::string& serviceId);
  // There is no internet at all: the offline quiet period starts (no revision raise).
  static void markOffline();
  // The user's own service was connected right after the free test drive.
  static void markFresh(const std::string& serviceId);

  // --- Readers ---
  // The reason to offer the trouble-shooter for the service, with the backend's verdict;
  // none for guest and corporate services.
  static std::optional<AutofixTriggerReason> reasonFor(const ActiveService& service);
  // The local reason of the service's record; none when it has none (no record is made).
  static AutofixLocalReason localReason(const std::string& serviceId);
  // The record of the id's trigger key, made on first use.
  static AutofixTrigger& of(const std::string& serviceId);
  // The shared instance the device report asks for a service's last protocol.
  static AutofixTrigger& instance();
  // The lastProtocol of the id's record when there is one (none is made).
  std::optional<std::string> lastProtocolFor(const std::string& serviceId) const;
  // Raised by one after every change of any record.
  static RevisionCounter& revision();
  // The clock every operation reads: the current event loop's wall clock.
  static time::WallTime now();

  // --- One record ---
  // tunnelDead while the watchdog's give-up stands, else connectFailed while a counted
  // failure of the last 600 s remains (older ones are dropped now), else none.
  std::optional<AutofixTriggerReason> localReason();
  // Traffic was found missing during the current tunnel session: after the last disconnect
  // and not before the last connect.
  bool deadInSession() const;
  // The outcomes, newest first.
  std::vector<AutofixProtocolOutcome> protocols() const;
  // The protocol of the latest record, else that of the newest outcome, else none.
  std::optional<std::string> lastProtocol() const;

  const std::vector<time::WallTime>& failureTimes() const { return _failureTimes; }
  const std::map<std::string, AutofixProtocolOutcome>& outcomes() const { return _outcomes; }
  const std::optional<std::string>& recentProtocol() const { return _recentProtocol; }
  bool gaveUp() const { return _gaveUp; }
  const std::optional<time::WallTime>& trafficOkAt() const { return _trafficOkAt; }
  const std::optional<time::WallTime>& connectedAt() const { return _connectedAt; }
  const std::optional<time::WallTime>& noTrafficAt() const { return _noTrafficAt; }
  const std::optional<time::WallTime>& disconnectedAt() const { return _disconnectedAt; }
  const std::optional<time::WallTime>& dismissedAt() const { return _dismissedAt; }
  const std::optional<time::WallTime>& freshUntil() const { return _freshUntil; }

  // --- Parts of the above ---
  // The trigger key of a service id.
  static std::string _key(const std::string& serviceId);
  // The record of the id's key when there is one.
  static AutofixTrigger* _find(const std::string& serviceId);
  // A failure that is this device's own DNS set-up, not the service's.
  static bool _isLocalDnsHandoverError(std::string_view detail);
  // Within the fresh period at that time.
  bool _fresh(time::WallTime at) const;
  // Drops the failures more than 600 s before that time.
  void _prune(time::WallTime at);
  // The end of the offline quiet period, shared by every service; none when there was none.
  static std::optional<time::WallTime>& _offlineUntil();
  // Within the offline quiet period at that time.
  static bool _offline(time::WallTime at);
  // Forgets every record and the offline quiet period (tests, a new world).
  static void resetRecords();

  AutofixTrigger(const AutofixTrigger&) = delete;
  AutofixTrigger& operator=(const AutofixTrigger&) = delete;

 private:
  AutofixTrigger() = default;

  // Appends now unless the last counted failure is less than 20 s old.
  void countFailure(time::WallTime at);
  void store(AutofixProtocolOutcome outcome);

  std::vector<time::WallTime> _failureTimes;
  std::map<std::string, AutofixProtocolOutcome> _outcomes;
  std::optional<std::string> _recentProtocol;
  bool _gaveUp = false;
  std::optional<time::WallTime> _trafficOkAt;
  std::optional<time::WallTime> _connectedAt;
  std::optional<time::WallTime> _noTrafficAt;
  std::optional<time::WallTime> _disconnectedAt;
  std::optional<time::WallTime> _dismissedAt;
  std::optional<time::WallTime> _freshUntil;
};

}  // namespace korvel::app
