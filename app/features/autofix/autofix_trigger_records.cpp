// The trigger's record per service: the gave-up mark of a dead tunnel and the recent connect
// failures, and the local reason they make.

#include <algorithm>
#include <map>
#include <vector>

#include "app/features/autofix/autofix_trigger.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace {

// The two parts age differently: failures expire, while gaveUp stays until traffic is seen or the
// record is removed.
struct ServiceRecord {
  bool gaveUp = false;
  std::vector<time::WallTime> failures;
};

std::map<std::string, ServiceRecord>& records() {
  static auto* map = new std::map<std::string, ServiceRecord>;
  return *map;
}

// The limit itself is out: a failure exactly 10 minutes old is dropped, one of 9:59 is kept.
void dropOldFailures(ServiceRecord& record, time::WallTime now) {
  std::erase_if(record.failures, [&](time::WallTime at) { return now - at >= AutofixTrigger::kRecentFailures; });
}

}  // namespace

void AutofixTrigger::recordTraffic(bool traffic, const std::string& protocol, const std::string& serviceId) {
  if (serviceId.empty()) return;
  ServiceRecord& record = records()[serviceId];
  // A report without traffic leaves the record as it is; it is only logged and signalled.
  if (traffic) {
    record.failures.clear();
    record.gaveUp = false;
  }
  log::debug("autofix", "traffic " + protocol + " service=" + serviceId + (traffic ? " seen" : " tunnel_dead"));
  revision().raise();
}

void AutofixTrigger::recordGaveUp(const std::string& protocol, const std::string& serviceId) {
  if (serviceId.empty()) return;
  ServiceRecord& record = records()[serviceId];
  record.gaveUp = true;
  // Giving up also counts as a recent failure.
  record.failures.push_back(now());
  log::debug("autofix", "gave up " + protocol + " service=" + serviceId);
  revision().raise();
}

AutofixLocalReason AutofixTrigger::localReason(const std::string& serviceId) {
  // Uses find so that asking about an unknown service creates no record.
  const auto it = records().find(serviceId);
  if (it == records().end()) return AutofixLocalReason::none;
  // The mark outranks connect failures and is checked before any expiry.
  if (it->second.gaveUp) return AutofixLocalReason::tunnelDead;
  dropOldFailures(it->second, now());
  return it->second.failures.empty() ? AutofixLocalReason::none : AutofixLocalReason::connectFailed;
}

// Does not raise the revision; recordConnect does that after calling it.
void AutofixTrigger::noteConnectOutcome(const std::string& serviceId, bool success) {
  if (serviceId.empty()) return;
  ServiceRecord& record = records()[serviceId];
  if (success) {
    // Leaves gaveUp set, since a connect that succeeded does not yet show traffic.
    record.failures.clear();
  } else {
    record.failures.push_back(now());
  }
}

void AutofixTrigger::resolved(const std::string& serviceId) {
  records().erase(serviceId);
  log::debug("autofix", "resolved service=" + serviceId);
  revision().raise();
}

void AutofixTrigger::resetRecords() { records().clear(); }

}  // namespace korvel::app
