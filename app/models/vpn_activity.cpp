/*
 * Derives a snapshot of a service's activity at one moment and judges its progress. Set-up takes
 * its timing from the provisioning record, while an operation is timed here against fixed
 * estimates. The snapshot does not advance by itself: late and remaining read its stored fields,
 * so a newer answer needs a new call of of. Comparing two service records for the same episode
 * works on the records directly, without a snapshot.
 */
#include "app/models/vpn_activity.h"

namespace korvel::app {
namespace {

using std::chrono::seconds;

// Without an estimate, an operation is overdue after an hour.
constexpr seconds kOverdueWithoutEstimate{3600};

}  // namespace

ActivityDuration VpnActivity::expectedFor(ServiceOperationKind kind) {
  switch (kind) {
    case ServiceOperationKind::restart: return seconds(120);
    case ServiceOperationKind::redeploy: return seconds(300);
    // Zero marks the missing estimate, which the limit, late and remaining each test for.
    case ServiceOperationKind::reinstall: return ActivityDuration::zero();
    case ServiceOperationKind::changeLocation: return seconds(120);
    case ServiceOperationKind::changeIp: return seconds(60);
    case ServiceOperationKind::other: return seconds(300);
  }
  return seconds(300);
}

std::optional<VpnActivity> VpnActivity::of(const ActiveService& service, bool hasConfiguredProtocol,
                                           time::MicroTime at) {
  const std::optional<ServiceOperation>& operation = service.operation();
  if (!hasConfiguredProtocol && service.provisioning()) {
    const ServiceProvisioning& p = *service.provisioning();
    VpnActivity a;
    // A reinstall stays recognisable during set-up; an operation of another kind is reported as
    // other.
    a.kind = operation && operation->kind() == ServiceOperationKind::reinstall ? ServiceOperationKind::reinstall
                                                                               : ServiceOperationKind::other;
    a.expected = p.eta();
    a.elapsed = p.elapsedAt(at);
    a.overdue = p.isOverdueAt(at);
    a.isProvisioning = true;
    a.operation = operation;
    return a;
  }
  if (!operation) return std::nullopt;
  VpnActivity a;
  a.kind = operation->kind();
  a.expected = expectedFor(a.kind);
  a.operation = operation;
  if (operation->since()) {
    const ActivityDuration raw = at - *operation->since();
    // A start later than the given moment leaves elapsed unset, and the negative difference stays
    // below the limit, so nothing is overdue.
    if (raw >= ActivityDuration::zero()) a.elapsed = raw;
    // Overdue begins at three times the estimate: a restart counts as late from 120 seconds but as
    // overdue from 360.
    const ActivityDuration limit =
        a.expected == ActivityDuration::zero() ? ActivityDuration(kOverdueWithoutEstimate) : 3 * a.expected;
    a.overdue = raw >= limit;
  }
  return a;
}

bool VpnActivity::late() const {
  return overdue || (expected > ActivityDuration::zero() && elapsed && *elapsed >= expected);
}

std::optional<std::chrono::minutes> VpnActivity::remaining() const {
  if (expected == ActivityDuration::zero() || !elapsed || *elapsed >= expected) return std::nullopt;
  const std::int64_t leftSeconds = std::chrono::duration_cast<seconds>(expected - *elapsed).count();
  // Adding 59 before dividing rounds up: 61 seconds give 2 minutes. Less than a second left is cut
  // to 0 above, and the minimum lifts it to 1.
  const std::int64_t minutes = std::max<std::int64_t>(1, (leftSeconds + 59) / 60);
  return std::chrono::minutes(minutes);
}

bool sameOperationEpisode(const ActiveService& a, const ActiveService& b) {
  if (a.id() != b.id()) return false;
  const std::optional<ServiceOperation>& oa = a.operation();
  const std::optional<ServiceOperation>& ob = b.operation();
  if (oa.has_value() != ob.has_value()) return false;
  if (oa && (oa->kind() != ob->kind() || oa->since() != ob->since())) return false;
  // Compared separately because startOf gives none both for a missing record and for a record
  // without a start.
  if (a.provisioning().has_value() != b.provisioning().has_value()) return false;
  const auto startOf = [](const ActiveService& s) {
    return s.provisioning() ? s.provisioning()->startedAt() : std::nullopt;
  };
  return startOf(a) == startOf(b);
}

}  // namespace korvel::app
