#pragma once

// The setting-up and maintenance records a service carries: ServiceProvisioning while the
// backend still builds a new service, ServiceOperation while a restart, redeploy, reinstall
// or a change of location or address runs on it. Both are read leniently from the service's
// JSON and written back with it to the caches; reading a written record gives the same
// record, so a cached provisioning keeps the moment it was first received and its elapsed
// time goes on growing from there.
//
//   std::optional<ServiceProvisioning> p = ServiceProvisioning::fromJson(value, now);
//   if (p && p->isOverdueAt(now)) showHelp();
//   std::optional<ServiceOperation> op = ServiceOperation::fromJson(value);
//   op->messageKey();   // "op_restart_starting" while a restart starts its services

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

// Durations of service activities, at the resolution of the instants they are taken from.
using ActivityDuration = std::chrono::microseconds;

enum class ServiceOperationKind { restart, redeploy, reinstall, changeLocation, changeIp, other };

// "restart", "redeploy", "reinstall", "change_location", "change_ip", "other".
std::string_view wireName(ServiceOperationKind kind);
// The kind of a wire name; any text not listed is `other`.
ServiceOperationKind serviceOperationKindOf(std::string_view wire);

// The current wall-clock instant of the running executor (the system clock outside one).
time::MicroTime currentWallInstant();

class ServiceProvisioning {
 public:
  static constexpr std::chrono::seconds kDefaultEta{900};
  static constexpr std::chrono::seconds kDefaultOverdueAfter{1800};

  // None unless the value is an object. `now` stands in for a missing or unreadable
  // "received_at".
  static std::optional<ServiceProvisioning> fromJson(const json::Json& value, time::MicroTime now);
  json::Json toJson() const;

  // Time taken by the set-up at `at`: the elapsed time the backend measured (or, without it,
  // its reply's time minus the start), plus the time since the reply; none when neither the
  // elapsed time nor the start is known.
  std::optional<ActivityDuration> elapsedAt(time::MicroTime at) const;
  // The backend said overdue, or the elapsed time at `at` reached `overdueAfter`.
  bool isOverdueAt(time::MicroTime at) const;

  const std::optional<time::MicroTime>& startedAt() const { return _startedAt; }
  const std::optional<ActivityDuration>& elapsed() const { return _elapsed; }
  time::MicroTime receivedAt() const { return _receivedAt; }
  // Zero: no estimate.
  ActivityDuration eta() const { return _eta; }
  ActivityDuration overdueAfter() const { return _overdueAfter; }
  bool overdue() const { return _overdue; }
  // A ready service in a sibling region can be switched to.
  bool siblingReadyAvailable() const { return _siblingReadyAvailable; }
  const std::optional<std::string>& siblingRegion() const { return _siblingRegion; }

  friend bool operator==(const ServiceProvisioning&, const ServiceProvisioning&) = default;

 private:
  ServiceProvisioning() = default;

  std::optional<time::MicroTime> _startedAt;
  std::optional<ActivityDuration> _elapsed;
  time::MicroTime _receivedAt{};
  ActivityDuration _eta{kDefaultEta};
  ActivityDuration _overdueAfter{kDefaultOverdueAfter};
  bool _overdue = false;
  bool _siblingReadyAvailable = false;
  std::optional<std::string> _siblingRegion;
};

class ServiceOperation {
 public:
  // None unless the value is an object with a "kind" that is not blank.
  static std::optional<ServiceOperation> fromJson(const json::Json& value);
  // {"kind", "since" when set, "phase" when not empty}.
  json::Json toJson() const;
  // The translation key of the text that tells what runs.
  std::string messageKey() const;

  ServiceOperationKind kind() const { return _kind; }
  const std::optional<time::MicroTime>& since() const { return _since; }
  const std::string& phase() const { return _phase; }

  friend bool operator==(const ServiceOperation&, const ServiceOperation&) = default;

 private:
  ServiceOperation() = default;

  ServiceOperationKind _kind = ServiceOperationKind::other;
  std::optional<time::MicroTime> _since;
  std::string _phase;
};

}  // namespace korvel::app
