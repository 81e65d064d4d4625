// The user's and other screens' ways to reload the services: the list's reload button, the
// reset and reload after the services changed elsewhere, and the add-server entry point.

#include "app/services/business/business_state.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

toolkit::async::Task<void> HomePageState::_refreshActiveServers() {
  if (!mounted() || !MyAPI::hasAccessToken() || _servicesList._refreshingServices) co_return;
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  update([this] {
    _setHomeError(std::nullopt);
    _servicesList._refreshingServices = true;
  });
  BusinessState::instance().refresh().ignore();
  // The free tier's availability reloads beside this once it exists.

  // A fetch failing during this refresh may show its error over a listed page, as long as
  // nothing else raised an error since the refresh began.
  const int seq = _homeErrorSeq;
  _servicesList._refreshOwner = [this, seq] { return !_homeError && _homeErrorSeq == seq; };
  std::exception_ptr error;
  try {
    toolkit::async::Task<void> revalidation = _revalidateActiveServersInBackground();
    co_await revalidation;
  } catch (...) {
    error = std::current_exception();
  }
  // Only one manual refresh runs at a time: the check is still this one's.
  _servicesList._refreshOwner = nullptr;
  update([this] { _servicesList._refreshingServices = false; });
  if (error) std::rethrow_exception(error);
}

toolkit::async::Task<void> HomePageState::_resetRuntimeServicesAndReload(bool forceDisconnect, bool ipFamilyChanged) {
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  const HomeErrorOrigin origin = HomeErrorOrigin::capture();
  if (forceDisconnect) {
    toolkit::async::Future<ConnectionStatus> reading = MyVPN::status();
    const ConnectionStatus before = co_await reading;
    if (_connectState != ConnectState::disconnect || before != ConnectionStatus::disconnected) {
      update([this] { connectState(ConnectState::disconnecting); });
      DisconnectOptions stop{.source = DisconnectSource::app};
      toolkit::async::Future<bool> stopping = MyVPN::disconnect(std::move(stop));
      co_await stopping;
      toolkit::async::Task<void> down = _waitForDisconnection(DisconnectSource::app);
      co_await down;
      toolkit::async::Future<ConnectionStatus> rereading = MyVPN::status();
      const ConnectionStatus after = co_await rereading;
      if (mounted()) {
        update([this, after] { connectState(connectStateFor(after).value_or(ConnectState::disconnect)); });
      }
    }
  }
  _setHomeError(std::nullopt, {.origin = origin});
  if (_servicesList._services.empty()) _servicesList._servicesLoading = true;
  if (ipFamilyChanged) _servicesList._resettingServices = true;
  if (_selectedService) _selection._customerChoseService = true;
  if (mounted()) update([] {});
  // The free tier's availability reloads here once it exists.
  toolkit::async::Task<void> revalidation = _revalidateActiveServersInBackground(true);
  co_await revalidation;
  if (ipFamilyChanged) update([this] { _servicesList._resettingServices = false; });
}

toolkit::async::Task<void> HomePageState::_addNewServer() {
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // The location picker of a new order; whatever the user did there, the list is reloaded on
  // return.
  if (mounted() && toolkit::ui::Navigator::maybeOf(context()) != nullptr) {
    const bool sharedFirst = _free._addServerFirstTab == PurchaseTab::shared;
    toolkit::ui::WidgetPtr picker = ChangeLocationPage::create({.accountScope = scope, .initialSharedTab = sharedFirst});
    toolkit::async::Future<std::optional<bool>> picked =
        MyNavigator::pushToRight<bool>(context(), ChangeLocationPage::kRouteName, std::move(picker));
    co_await picked;
    if (!mounted()) co_return;
  }
  toolkit::async::Task<void> reload = _resetRuntimeServicesAndReload();
  co_await reload;
  if (mounted() && scope.isCurrent()) update([this] { ++_servicesList._listRevision; });
}

}  // namespace korvel::app
