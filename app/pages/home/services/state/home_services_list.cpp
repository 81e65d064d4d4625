// The small list rules the load, the fetch, the connect and the free cards share: equality,
// the pinned service, the merge of a fetched list with the shown one, whether a fresh list may
// replace it, and whether every listed service is free.

#include "app/pages/home/services/state/home_services_list.h"

#include <cstddef>
#include <set>
#include <string>

#include "app/pages/home/model/free_saved_service.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

bool HomeServicesList::_sameServices(const ActiveServiceList& a, const ActiveServiceList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (!a[i] || !b[i] || a[i]->toJson().dump() != b[i]->toJson().dump()) return false;
  }
  return true;
}

std::optional<std::string> HomeServicesList::_pinnedServiceId() const {
  return MyVPN::pinnedServiceId(MyVPN::state().activeServiceId, _services,
                                MyVPN::state().splitTunnelActive);
}

ActiveServiceList HomeServicesList::_mergeFetched(const ActiveServiceList& fetched, bool partialSummary) const {
  ActiveServiceList shown;
  for (const ActiveServicePtr& service : _services) {
    if (service->id() != kSavedFreeServiceId) shown.push_back(service);
  }
  ActiveServiceList merged = ActiveServicesCacheService::reconcile(fetched, shown);
  if (partialSummary && !shown.empty()) {
    std::set<std::string> ids;
    for (const ActiveServicePtr& service : merged) ids.insert(service->id());
    for (const ActiveServicePtr& service : shown) {
      if (ids.insert(service->id()).second) merged.push_back(service);
    }
  }
  return merged;
}

bool HomeServicesList::_freshServicesUsable(const ActiveServiceList& fresh) const {
  CachedActiveServices shown;
  for (const ActiveServicePtr& service : _services) {
    if (service && service->id() != kSavedFreeServiceId) shown.services.push_back(service);
  }
  return !ActiveServicesCacheService::isResponseDegraded(fresh, shown);
}

bool HomeServicesList::_allServicesFree() const {
  if (_services.empty()) return false;
  for (const ActiveServicePtr& service : _services) {
    if (!service->isFree()) return false;
  }
  return true;
}

}  // namespace korvel::app
