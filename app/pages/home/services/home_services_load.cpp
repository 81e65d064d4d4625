// Loading the account's services: the cache at once, then the backend.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<ActiveServiceList>> HomePageState::_readActiveServices(AccountRequestScope,
                                                                                          CurrencyTest) {
  co_return DataOrFailure<ActiveServiceList>::data(ActiveServiceList{});
}

ActiveServiceList HomePageState::_withSavedFreeService(const ActiveServiceList& services) const { return services; }

void HomePageState::_seedFromPrimedCache() {}

toolkit::async::Task<void> HomePageState::_loadActiveServers() {
  update([this] { _servicesLoading = false; });
  co_return;
}

toolkit::async::Task<void> HomePageState::_revalidateActiveServersInBackground(bool) { co_return; }

void HomePageState::_onAccountChanged() {}

toolkit::async::Task<void> HomePageState::_addNewServer() { co_return; }

}  // namespace korvel::app
