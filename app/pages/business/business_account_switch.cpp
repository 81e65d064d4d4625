// The switch to a saved account: the tunnel stops first, then the saved account takes over,
// all within BusinessPage::kSwitchTimeout; each step and its duration go with the
// "business_account_switched" action.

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
#include "platform/toolkit/async/timeout.h"

namespace korvel::app::detail {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

// The timing log's summary: the debug line and the properties the switch's event carries.
json::Json switchProps(const SwitchTiming& timing) {
  std::string steps;
  for (const std::string& step : timing.steps()) steps += (steps.empty() ? "" : ",") + step;
  log::debug("business", "ACCOUNT_SWITCH total=" + std::to_string(timing.totalMs()) + "ms " + steps);
  return json::Json{{"ms", timing.totalMs()}, {"steps", steps}};
}

}  // namespace

// The two steps of a switch: the tunnel stops, then (unless the attempt timed out or the
// page left meanwhile) the saved account takes over.
Task<> BusinessPageState::_switchSteps(Weak weak, std::string id, std::shared_ptr<SwitchTiming> timing, int attempt) {
  const Future<void> stopped = MyAPI::disconnectForAccountSwitch(timing->recorder());
  co_await stopped;
  {
    auto me = weak.lock();
    if (!me || !me->mounted() || me->_switchAttempt != attempt) co_return;
    if (const std::function<void()> changing = me->widget().props.onAccountChanging) changing();
  }
  const Future<void> selected = MyAPI::selectSavedAccount(id, timing->recorder());
  co_await selected;
}


Task<> BusinessPageState::_switch(Self me, std::string id) {
  if (!me->mounted() || me->_busy) co_return;
  const BusinessOperationOrigin origin = me->_begin();
  me->setState([&] {
    me->_busy = true;
    me->_switchingId = id;
    me->_retryId.reset();
    me->_error.reset();
    me->_errorOrigin.reset();
  });
  auto timing = std::make_shared<SwitchTiming>(async::Executor::current()->clock());
  const int attempt = ++me->_switchAttempt;
  const Weak weak = me;
  me.reset();

  const Future<void> steps = _switchSteps(weak, id, timing, attempt).future();
  const Future<void> bounded = async::timeout(steps, BusinessPage::kSwitchTimeout);
  std::exception_ptr failure;
  try {
    co_await bounded;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && !steps.isReady() && async::isTimeout(failure)) {
    // The bound ran out: a tunnel step that ends later must not reach the account step.
    if (auto late = weak.lock()) ++late->_switchAttempt;
    failure = std::make_exception_ptr(async::TimeoutException(BusinessPage::kSwitchTimeout, "account switch"));
  }

  me = weak.lock();
  if (!failure) {
    if (me && me->mounted() && MyAPI::hasAccessToken()) {
      me->setState([&] {
        for (SavedAccount& account : me->_accounts) account["current"] = savedAccountField(account, "id") == id ? "true" : "false";
        me->_switchingId.reset();
        me->_busy = false;
      });
    }
    timing->mark("checkmark");
    json::Json props{{"ok", true}};
    props.update(switchProps(*timing));
    AppActionEvents::send("business_account_switched", props, true);
    if (me) _loadAccounts(me).future().ignore();
  } else {
    if (me) _loadAccounts(me).future().ignore();
    timing->mark("failed");
    json::Json props{{"ok", false}, {"error", async::typeNameOf(failure)}};
    props.update(switchProps(*timing));
    AppActionEvents::send("business_account_switched", props, true);
    me.reset();
    const std::optional<std::string> text = _report(weak, failure, "switch");
    me = weak.lock();
    if (me && me->mounted() && text) {
      me->setState([&] {
        me->_error = *text;
        me->_errorOrigin = origin;
        me->_retryId = id;
      });
    }
  }
  if (me && me->mounted()) {
    me->setState([&] {
      me->_busy = false;
      me->_switchingId.reset();
    });
  }
}


}  // namespace korvel::app::detail
