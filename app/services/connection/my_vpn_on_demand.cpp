// The on-demand connect that turning the kill switch on starts.

#include "app/services/active_services/get_active_services.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using namespace my_vpn;

namespace {

// Brings a tunnel up after the kill switch goes on, answering true when one is already connected
// and otherwise what connectService answers. connectForOnDemand admits one run at a time through
// the shared _onDemandConnecting flag. The run reads the connection state, fetches the account's
// services, lets onDemandTarget pick one and connects it. Refusals and exceptions inside the run
// both come out as false.
Task<bool> onDemandTask() {
  const time::MonoTime start = monoNow();
  std::exception_ptr failure;
  try {
    if (!co_await KillSwitchSettings::isEnabled()) co_return false;
    std::optional<std::string> nativeStatus = co_await KillSwitchSettings::connectionStatus();
    ConnectionStatus status = ConnectionStatus::unknown;
    if (!nativeStatus) status = co_await MyVPN::status();
    MyVPN::trace("on-demand: state=" + (nativeStatus ? *nativeStatus : std::string(connectionStatusName(status))) +
                 " in " + MyVPN::_ms(start));
    // A live tunnel already keeps the device behind it: stopping it to raise it again would
    // only leave the device outside any tunnel in between.
    if (status == ConnectionStatus::connected) co_return true;
    if (status != ConnectionStatus::disconnected) co_return false;

    // The fetch suspends, so the account revision is taken before it and compared after it. An
    // account change or a kill switch turned off meanwhile drops the list, and no service of the
    // former account is started.
    const int revision = accountRevisionNow();
    DataOrFailure<ActiveServiceList> services = co_await getActiveServices({.includeFree = true});
    if (accountRevisionNow() != revision || !co_await KillSwitchSettings::isEnabled()) co_return false;
    if (services.message() || !services.data() || services.data()->empty()) co_return false;
    const std::optional<std::string> selected =
        MyVPN::state().selectedServiceIdReader ? MyVPN::state().selectedServiceIdReader() : std::nullopt;
    const ActiveServicePtr target = MyVPN::onDemandTarget(*services.data(), MyVPN::state().activeServiceId, selected);
    if (!target) co_return false;
    MyVPN::trace("on-demand: start " + target->id() + " in " + MyVPN::_ms(start));
    co_return co_await MyVPN::connectService(target, std::nullopt);
  } catch (...) {
    failure = std::current_exception();
  }
  log::debug("VPN", "MyVPN.connectForOnDemand error: " + async::describe(failure));
  co_return false;
}

Task<bool> onDemandOnceTask() {
  // The flag spans every suspension of the run. onDemandTask turns exceptions from its steps into
  // false, so the clearing below is reached after a failed connect too.
  MyVPN::state()._onDemandConnecting = true;
  const bool answer = co_await onDemandTask();
  MyVPN::state()._onDemandConnecting = false;
  co_return answer;
}

}  // namespace

Future<bool> MyVPN::connectForOnDemand() {
  // A second caller gets false at once instead of joining the run, so false does not mean that no
  // tunnel is coming up.
  if (state()._onDemandConnecting) return async::makeReadyFuture(false);
  return onDemandOnceTask().future();
}

ActiveServicePtr MyVPN::onDemandTarget(const ActiveServiceList& services, const std::optional<std::string>& activeServiceId,
                                      const std::optional<std::string>& selectedServiceId) {
  // The active id goes before the selected one, and an id absent from the list falls through. With
  // active "7", selected "9" and services 3 and 9, the answer is 9.
  for (const std::optional<std::string>* id : {&activeServiceId, &selectedServiceId}) {
    if (!*id || (*id)->empty()) continue;
    for (const ActiveServicePtr& s : services) {
      if (s && s->id() == **id) return s;
    }
  }
  for (const ActiveServicePtr& s : services) {
    if (s && s->splitTunneling()) return s;
  }
  return services.empty() ? nullptr : services.front();
}

}  // namespace korvel::app
