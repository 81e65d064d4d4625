// The settings page's sign-out: a confirmation, the "logout" event (waited for at most
// kLogoutEventBound so that a slow analytics store cannot hold the sign-out), the backend's
// sign-out, then the device's service list goes and the opener's onLogout runs. The page
// stays open; the account revision change that follows reaches it through its listener.

#include <chrono>

#include "app/pages/settings_page/state/account_info_cache.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr std::chrono::seconds kLogoutEventBound{3};

}  // namespace

Task<> SettingsPageState::_logout(Self self) {
  if (!self->mounted()) co_return;
  Future<std::optional<bool>> asked =
      showAppConfirmDialog(self->context(), {.title = self->_text("logout"),
                                             .message = self->_text("are_you_sure_you_want_to_logout"),
                                             .confirmText = self->_text("logout"),
                                             .confirmKey = ui::ValueKey<std::string>::make("settings-logout-confirm"),
                                             .cancelText = self->_text("cancel"),
                                             .cancelKey = ui::ValueKey<std::string>::make("settings-logout-cancel")});
  const std::optional<bool> answer = co_await asked;
  if (answer != true) co_return;

  try {
    Future<void> recorded = toolkit::async::timeout(AppActionEvents::record("logout"), kLogoutEventBound);
    co_await recorded;
  } catch (const toolkit::async::TimeoutException&) {
    // The sign-out goes on without the event.
  }

  Future<DataOrFailure<>> signingOut = MyAPI::logout();
  const DataOrFailure<> outcome = co_await signingOut;
  if (outcome.isSuccess()) {
    Future<void> cleared = ActiveServicesCacheService::instance().clear();
    co_await cleared;
    if (self->widget().props.onLogout) self->widget().props.onLogout();
    SettingsAccountInfoCache::instance().drop();
  } else if (self->mounted()) {
    self->_errorText = outcome.message();
  }
  self->update({});
}

}  // namespace korvel::app::detail
