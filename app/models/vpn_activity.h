#pragma once

// VpnActivity: what is going on with a service at a given moment, derived from its
// provisioning and operation records: the initial set-up while it has no configured protocol
// yet, else a running operation. The home page's cards and row notices read it; no automatic
// fix is offered for a service while it has one.
//
//   std::optional<VpnActivity> a = VpnActivity::of(*service, hasConfiguredProtocol, now);
//   if (a && a->late()) showHelp();
//   a->remaining();   // whole minutes left, rounded up; none without an estimate

#include <chrono>
#include <optional>

#include "app/models/active_service.h"
#include "app/models/service_operation.h"

namespace korvel::app {

struct VpnActivity {
  ServiceOperationKind kind = ServiceOperationKind::other;
  // Zero: no estimate.
  ActivityDuration expected{};
  // None when no start or elapsed time is known.
  std::optional<ActivityDuration> elapsed;
  bool overdue = false;
  // The initial set-up rather than an operation.
  bool isProvisioning = false;
  std::optional<ServiceOperation> operation;

  // The set-up of a service without a configured protocol, else its operation, else none.
  static std::optional<VpnActivity> of(const ActiveService& service, bool hasConfiguredProtocol, time::MicroTime at);

  // Overdue, or past its estimate.
  bool late() const;
  // The minutes left, rounded up and at least one; none without an estimate, without an
  // elapsed time or once past the estimate.
  std::optional<std::chrono::minutes> remaining() const;

  // The expected duration of an operation of this kind (zero for a reinstall: no estimate).
  static ActivityDuration expectedFor(ServiceOperationKind kind);
};

// The two records show the same episode of activity: the same id, the same operation kind
// and start (or both none), the same provisioning start (or both none), and both or neither
// with a provisioning record. A refresh of one episode is not a new one.
bool sameOperationEpisode(const ActiveService& a, const ActiveService& b);

}  // namespace korvel::app
