#include "app/features/autofix/controller/autofix_connection_target.h"

namespace korvel::app {

ActiveServicePtr autofixConnectionTarget(const ActiveServiceList& services, const std::optional<AutofixSolution>& solution,
                                         const std::string& serviceId,
                                         const std::optional<LocationSplitConfig>& splitConfig) {
  bool listed = false;
  for (const ActiveServicePtr& service : services) {
    if (service && service->id() == serviceId && service->access() != "guest") listed = true;
  }
  if (!listed) return nullptr;

  std::string targetId = serviceId;
  const bool split = solution && solution->isSplit();
  if (split) {
    // The split route keeps this service as the exit: the account's split must send the
    // other traffic to it and enter through a service of its own.
    if (!solution->exit || solution->exit->serviceId != serviceId || !splitConfig) return nullptr;
    if (splitConfig->others != serviceId) return nullptr;
    if (splitConfig->entryServiceId.empty() || splitConfig->entryServiceId == serviceId) return nullptr;
    targetId = splitConfig->entryServiceId;
    if (solution->kind == AutofixKind::splitExisting &&
        (!solution->entry || solution->entry->serviceId != targetId)) {
      return nullptr;
    }
  }
  for (const ActiveServicePtr& service : services) {
    if (!service || service->id() != targetId) continue;
    if (service->access() == "guest" || service->isCorporate()) continue;
    if (split && !service->splitTunneling()) continue;
    return service;
  }
  return nullptr;
}

}  // namespace korvel::app
