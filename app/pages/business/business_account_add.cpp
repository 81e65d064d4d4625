// Adding another account: the tunnel stops, the current account is put aside (saved) and
// the sign-in screen opens; an abandoned sign-in brings the previous account back.

#include "app/pages/business/business_page_state.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/services/business/business_errors.h"
#include "app/services/api/my_api.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "app/pages/sign_in/login_page.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app::detail {

namespace async = toolkit::async;
using async::Future;
using async::Task;

Task<> BusinessPageState::_addAccount(Self me) {
  if (!me->mounted() || me->_busy) co_return;
  const BusinessOperationOrigin origin = me->_begin();
  me->setState([&] {
    me->_busy = true;
    me->_error.reset();
    me->_errorOrigin.reset();
  });
  std::optional<std::string> previous;
  for (const SavedAccount& account : me->_accounts) {
    if (savedAccountField(account, "current") == "true") previous = savedAccountField(account, "id");
  }
  AppActionEvents::send("business_account_add_started",
                        {{"accounts", static_cast<std::int64_t>(me->_accounts.size())}});
  const std::function<void()> changing = me->widget().props.onAccountChanging;
  const Weak weak = me;
  me.reset();

  std::exception_ptr failure;
  try {
    const Future<void> stopped = MyAPI::disconnectForAccountSwitch();
    co_await stopped;
    // A page that left while the tunnel stopped signs nobody out: no sign-in screen would
    // follow to bring anyone back in.
    if (auto shown = weak.lock(); !shown || !shown->mounted()) co_return;
    if (changing) changing();
    const Future<void> prepared = MyAPI::prepareAdditionalAccount();
    co_await prepared;
    Future<std::optional<bool>> signingIn;
    {
      me = weak.lock();
      if (!me || !me->mounted()) {
        // Left meanwhile: the account put aside signs in again rather than leave nobody in.
        me.reset();
        if (previous) {
          const Future<void> back = MyAPI::selectSavedAccount(*previous);
          co_await back;
        }
        co_return;
      }
      signingIn = MyNavigator::pushToRight<bool>(me->context(), LoginPage::kRouteName, LoginPage::create({}));
      me.reset();
    }
    co_await signingIn;
    if (MyAPI::hasAccessToken() || !previous) {
      const Future<void> after = MyAPI::afterAdditionalAccount();
      co_await after;
    } else {
      // The sign-in was abandoned: the account of before signs in again.
      const Future<void> back = MyAPI::selectSavedAccount(*previous);
      co_await back;
    }
    const Future<void> reloaded = _loadAccounts(weak).future();
    co_await reloaded;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const std::optional<std::string> text = _report(weak, failure, "add");
    me = weak.lock();
    if (me && me->mounted() && text) {
      me->setState([&] {
        me->_error = *text;
        me->_errorOrigin = origin;
      });
    }
  }
  me = weak.lock();
  if (me && me->mounted()) me->setState([&] { me->_busy = false; });
}


}  // namespace korvel::app::detail
