// Selecting a service because a notification asked for it: the services are read again for
// the notification's account, and the one service of that id the account owns (not a guest
// seat) becomes the selected one, as if the customer had chosen it. A newer push selection
// or a fetch that finished meanwhile makes the attempt stale; it then changes nothing.

#include <memory>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/watches/new_service_watch.h"
#include "app/services/local_stores/purchased_service_intent.h"

namespace korvel::app {

toolkit::async::Future<bool> HomePageState::_selectVpnFromPush(std::string serviceId, AccountRequestScope scope,
                                                               CurrencyTest isCurrent) {
  return _selectOwnedVpnFromPush(std::move(serviceId), std::move(scope), std::move(isCurrent));
}

toolkit::async::Future<bool> HomePageState::_selectOwnedVpnFromPush(std::string serviceId, AccountRequestScope scope,
                                                                    CurrencyTest isCurrent) {
  return _selectOwnedVpnFromPushTask(std::move(serviceId), std::move(scope), std::move(isCurrent)).future();
}

toolkit::async::Task<bool> HomePageState::_selectOwnedVpnFromPushTask(std::string serviceId, AccountRequestScope scope,
                                                                      CurrencyTest isCurrent) {
  const CurrencyTest check = isCurrent ? std::move(isCurrent) : CurrencyTest([] { return true; });
  if (!mounted() || !scope.isCurrent() || !check()) co_return false;
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  const std::weak_ptr<toolkit::ui::StateBase> weak = keep;

  auto token = std::make_shared<int>(0);
  _selection._pushSelectToken = token;
  const int generation = _servicesList._fetchGeneration;
  const std::weak_ptr<int> weakToken = token;
  CurrencyTest attemptCurrent = [this, weak, weakToken, scope, check, generation] {
    if (weak.expired() || !mounted() || !scope.isCurrent() || !check()) return false;
    const std::shared_ptr<int> mine = weakToken.lock();
    return mine && _selection._pushSelectToken == mine && _servicesList._fetchGeneration == generation;
  };

  toolkit::async::Task<DataOrFailure<ActiveServiceList>> reading = _readActiveServices(scope, attemptCurrent);
  const DataOrFailure<ActiveServiceList> read = co_await reading;
  if (!attemptCurrent() || !read.isSuccess() || !read.data()) co_return false;

  ActiveServicePtr target;
  int owned = 0;
  for (const ActiveServicePtr& service : *read.data()) {
    if (service->id() != serviceId || service->isGuest()) continue;
    ++owned;
    target = service;
  }
  // A guest seat, an unknown id or an id listed twice selects nothing.
  if (owned != 1) co_return false;

  const ActiveServiceList fetched = *read.data();
  update([&] {
    _servicesList._services =
        VpnConnectionHistory::instance().sorted(_free._withSavedFreeService(fetched), _servicesList._pinnedServiceId());
    _selectedService = target;
    _selection._customerChoseService = true;
    NewServiceWatch::instance().customerChose(scope.owner());
    PurchasedServiceIntent::instance().forget().ignore();
    _stampOperationSnapshot(fetched, _servicesList._services, scope.expectedAccountRevision(), scope.owner(), scope);
    ++_servicesList._fetchGeneration;
  });
  _syncSelectedProtocolWithService();
  co_return true;
}

}  // namespace korvel::app
