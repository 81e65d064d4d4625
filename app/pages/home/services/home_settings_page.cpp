// The settings page opened from the home screen's top bar. Its sign-out callback empties the
// services list and stops a live tunnel; once the page closes, a signed-in account whose list
// is still empty gets its services loaded again.

#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings_page/settings_page.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

void HomePageState::_onSettingsLogout() {
  update([this] {
    _servicesList._servicesLoading = false;
    _selectedService = nullptr;
    _servicesList._services.clear();
    ++_servicesList._listRevision;
  });
  if (_connectState == ConnectState::connect) _disconnect({.source = DisconnectSource::app}).ignore();
  // The signed-out account's reminders go; its stored facts stay for its next sign-in.
  ReminderScheduler::clearAccountState().ignore();
  Announcements::clear().ignore();
}

Task<void> HomePageState::_openSettings() {
  if (!mounted()) co_return;
  std::shared_ptr<ui::StateBase> keep = weak_from_this().lock();
  const HomeErrorOrigin origin = HomeErrorOrigin::capture();
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  toolkit::async::Future<std::any> page =
      MyNavigator::pushToRight(context(), SettingsPage::kRouteName, SettingsPage::create({.onLogout = [weak] {
                                 if (auto home = _mountedPage(weak)) home->_onSettingsLogout();
                               }}));
  co_await page;
  if (!mounted() || !origin.isCurrent() || !MyAPI::hasAccessToken() || !_servicesList._services.empty()) co_return;
  update([this, &origin] {
    _setHomeError(std::nullopt, {.origin = origin});
    _servicesList._servicesLoading = true;
  });
  Task<void> load = _loadActiveServers();
  co_await load;
}

}  // namespace korvel::app
