// Reading the account's services for the home screen, and the check of the home error a
// read may clear. The list rules the load, the fetch and the selection share (equality, the
// pinned service, the merge) live with the list (services/state/home_services_list.cpp).

#include "app/pages/home/state/home_page_state.h"
#include "app/services/active_services/get_active_services.h"

namespace korvel::app {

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

ErrorOwnershipCheck HomePageState::_homeErrorUnchangedCheck() const {
  const HomeErrorSnapshot seen = HomeErrorSnapshot::of(_homeError, _homeErrorOrigin, _homeErrorSeq);
  std::weak_ptr<const toolkit::ui::StateBase> weak = weak_from_this();
  return [this, weak, seen] {
    if (weak.expired()) return false;
    return HomeErrorSnapshot::of(_homeError, _homeErrorOrigin, _homeErrorSeq) == seen;
  };
}

}  // namespace korvel::app
