// Reading the account's services for the home screen, and the small list rules the load,
// the fetch and the selection share: the saved free service, equality, the pinned service and
// the merge of a fetched list with the shown one.

#include <set>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

namespace {
constexpr const char* kSavedFreeId = "free:saved";
}  // namespace

toolkit::async::Task<DataOrFailure<ActiveServiceList>> HomePageState::_readActiveServices(AccountRequestScope scope,
                                                                                          CurrencyTest isCurrent) {
  toolkit::async::Task<DataOrFailure<ActiveServiceList>> read =
      _performActiveServicesRead(std::move(scope), std::move(isCurrent));
  co_return co_await read;
}

toolkit::async::Task<DataOrFailure<ActiveServiceList>> HomePageState::_performActiveServicesRead(
    AccountRequestScope scope, CurrencyTest isCurrent) {
  GetActiveServicesArgs args{.includeFree = true, .accountScope = std::move(scope), .isCurrent = std::move(isCurrent)};
  toolkit::async::Task<DataOrFailure<ActiveServiceList>> read = getActiveServices(std::move(args));
  co_return co_await read;
}

ActiveServiceList HomePageState::_withSavedFreeService(const ActiveServiceList& services) const {
  if (!_savedFreeService) return services;
  for (const ActiveServicePtr& service : services) {
    if (service->isFree()) return services;
  }
  // The free tier's card position is not read yet ("before_paid" puts it first): the saved
  // free service goes last.
  ActiveServiceList out = services;
  out.push_back(_savedFreeService);
  return out;
}

bool HomePageState::_sameServices(const ActiveServiceList& a, const ActiveServiceList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (!a[i] || !b[i] || a[i]->toJson().dump() != b[i]->toJson().dump()) return false;
  }
  return true;
}

std::optional<std::string> HomePageState::_pinnedServiceId() const {
  return MyVPN::pinnedServiceId(MyVPN::activeServiceId, _services, MyVPN::splitTunnelActive);
}

ActiveServiceList HomePageState::_mergeFetched(const ActiveServiceList& fetched, bool partialSummary) const {
  ActiveServiceList shown;
  for (const ActiveServicePtr& service : _services) {
    if (service->id() != kSavedFreeId) shown.push_back(service);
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

ErrorOwnershipCheck HomePageState::_homeErrorUnchangedCheck() const {
  const HomeErrorSnapshot seen = HomeErrorSnapshot::of(_homeError, _homeErrorOrigin, _homeErrorSeq);
  std::weak_ptr<const toolkit::ui::StateBase> weak = weak_from_this();
  return [this, weak, seen] {
    if (weak.expired()) return false;
    return HomeErrorSnapshot::of(_homeError, _homeErrorOrigin, _homeErrorSeq) == seen;
  };
}

}  // namespace korvel::app
