#include "app/pages/home/connection/autofix/home_autofix_target.h"

namespace korvel::app {

ActiveServicePtr autofixTargetService(const std::vector<ActiveServicePtr>& services, const ActiveServicePtr& selected,
                                      const ActiveServicePtr& savedFree, const std::string& serviceId) {
  ActiveServicePtr target;
  for (const ActiveServicePtr& service : services) {
    if (service && service->id() == serviceId) target = service;
  }
  if (target) return target;
  if (selected && selected->id() == serviceId) return selected;
  if (!serviceId.starts_with("free:")) return nullptr;
  if (savedFree) return savedFree;
  for (const ActiveServicePtr& service : services) {
    if (service && service->isFree()) return service;
  }
  return nullptr;
}

}  // namespace korvel::app
