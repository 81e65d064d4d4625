/*
 * Connects the assistant's device actions to the connection controller, the account's service list
 * and the home page's hooks. Each run captures the origin of the press first, then gives the
 * assistant's controller a perform closure that does the work and answers true only for a
 * confirmed result. The origin is joined with the test the controller passes in, and the combined
 * test goes into every status read and is repeated after waits. A connect also holds an apply
 * attempt, and a protocol switch carries its failure out through a shared outcome.
 */
#include "app/features/assistant/device/zel_device_performs.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/features/assistant/device/zel_device_actions.h"
#include "app/features/assistant/models/zel_parameters.h"
#include "app/features/assistant/zel_home_hooks.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// The result always holds a value, so the wrapped test never answers "don't know". The test must
// not be empty, since calling an empty std::function throws.
NullableTest nullable(CurrencyTest test) {
  return [test = std::move(test)]() -> std::optional<bool> { return test(); };
}

// The tunnel's status for a test, keeping an unknown status as it is.
ZelStatusReader statusFor(CurrencyTest test) {
  // The closure keeps its own copy of the test, because a poll calls the reader many times and
  // each read needs it.
  return [test] {
    VpnStatusOptions options{.isCurrent = nullable(test), .preserveUnknown = true};
    return MyVPN::status(std::move(options));
  };
}

// The press's origin: the panel is there, the account of the press and the conversation
// are unchanged (and, for a protocol switch, a user is signed in).
CurrencyTest originOf(const ZelController& controller, std::function<bool()> panelPresent, bool needsToken) {
  // Scope and generation are taken at the press and compared later, so a change of account or
  // conversation during the run makes the test false for good reason even if the panel is still
  // there.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const int generation = controller.generation();
  // The test keeps a plain pointer, so the controller has to outlive every copy of it.
  const ZelController* zel = &controller;
  return [zel, generation, scope, panelPresent = std::move(panelPresent), needsToken] {
    return (!panelPresent || panelPresent()) && scope.isCurrent() && zel->generation() == generation &&
           (!needsToken || MyAPI::accessToken.has_value());
  };
}

// Finishes the apply attempt once, on every way out of the connect.
struct FinishOnce {
  VPNConfigurationApplyAttemptPtr attempt;
  void operator()() {
    // The pointer is emptied before finish is called, so the destructor does nothing after an
    // explicit call.
    if (attempt) std::exchange(attempt, nullptr)->finish();
  }
  ~FinishOnce() { (*this)(); }
};

async::Task<bool> disconnectPerform(CurrencyTest current) {
  // The press's test goes along as beforeNativeStop, so the controller can ask it before the
  // native stop.
  DisconnectOptions options{.source = DisconnectSource::zel, .beforeNativeStop = nullable(current)};
  async::Future<bool> stopping = MyVPN::disconnect(std::move(options));
  // Anybody's connect or disconnect after this one makes the confirmation fail.
  const int intent = MyVPN::state().intentRevision;
  // The revision is noted before this wait. Read afterwards, it would already include a connect
  // made while the tunnel was stopping: with 7 noted and 8 after a reconnect, the confirmation
  // fails as it should.
  const bool stopped = co_await stopping;
  const CurrencyTest confirmation = [current, intent] { return current() && MyVPN::state().intentRevision == intent; };
  if (!stopped || !confirmation()) co_return false;
  async::Task<bool> confirming = confirmZelDeviceState(ConnectionStatus::disconnected, confirmation, statusFor(confirmation));
  co_return co_await confirming;
}

// Picks a service, connects it under one apply attempt, and confirms the tunnel after the attempt
// is finished.
async::Task<bool> connectPerform(ZelActionPtr action, AccountRequestScope scope, CurrencyTest current) {
  // The attempt begins before the list is fetched, so a newer attempt can overtake this one at any
  // later step. From here each return, and an exception too, finishes it through the destructor.
  FinishOnce finish{MyVPN::beginOwnedConfigurationApply(nullable(current))};
  const VPNConfigurationApplyAttemptPtr attempt = finish.attempt;
  const CurrencyTest owned = [current, attempt] { return current() && attempt->isCurrent(); };
  GetActiveServicesArgs args{.accountScope = scope, .isCurrent = owned};
  async::Task<DataOrFailure<ActiveServiceList>> fetching = getActiveServices(std::move(args));
  const DataOrFailure<ActiveServiceList> listed = co_await fetching;
  if (!owned()) co_return false;
  const std::optional<std::string> wanted = zelTextParameter(action->parameters, "service_id");
  ActiveServicePtr service;
  if (listed.isSuccess() && listed.data()) {
    for (const ActiveServicePtr& s : *listed.data()) {
      // A named service has to match and be connectable; without a name the first connectable one
      // is taken. If svc-1 cannot connect and svc-2 can, an action without a name gets svc-2,
      // while one naming svc-1 gets nothing.
      if (s && (!wanted || s->id() == *wanted) && MyVPN::canConnect(*s)) {
        service = s;
        break;
      }
    }
  }
  // The saved free configuration stands in for an action that names none or a free one.
  if (!service && (!wanted || wanted->starts_with("free:"))) {
    try {
      async::Future<FreeAllocationResult> allocating = FreeVpnConnection::allocateSavedDetailed(owned);
      const FreeAllocationResult allocated = co_await allocating;
      service = allocated.service;
    } catch (...) {
      // A failed allocation counts as having no service, so the action fails through the normal
      // path below.
      service = nullptr;
    }
    if (!owned()) co_return false;
  }
  bool connected = false;
  if (service) {
    async::Future<bool> connecting = MyVPN::connectServiceHeld(service, attempt);
    connected = co_await connecting;
  }
  if (!owned()) co_return false;
  // Finished before the poll, so the attempt is not held open while the status is confirmed. The
  // attempt has to stay current after finish, because owned is asked again on the next line and
  // throughout the poll.
  finish();
  if (!connected || !owned()) co_return false;
  async::Task<bool> confirming = confirmZelDeviceState(ConnectionStatus::connected, owned, statusFor(owned));
  co_return co_await confirming;
}

// Joins the origin of the press with the controller's test, which may be empty. An action of
// another kind ends as false and leaves the tunnel alone.
async::Task<bool> vpnPerform(ZelActionPtr action, AccountRequestScope scope, CurrencyTest origin, CurrencyTest given) {
  const CurrencyTest current = [origin, given] { return origin() && (!given || given()); };
  if (!current()) co_return false;
  if (action->kind == zel_kind::appVpnDisconnect) {
    async::Task<bool> stopping = disconnectPerform(current);
    co_return co_await stopping;
  }
  if (action->kind == zel_kind::appVpnConnect) {
    async::Task<bool> connecting = connectPerform(action, scope, current);
    co_return co_await connecting;
  }
  co_return false;
}

// A perform can only answer true or false, so the reason for a failure travels here to the failure
// key. When the run was never reached, set stays false.
struct ProtocolOutcome {
  bool set = false;
  std::optional<ZelProtocolFailure> failure;
};

async::Task<bool> protocolPerform(ZelActionPtr action, AccountRequestScope scope, CurrencyTest origin,
                                  CurrencyTest given, std::shared_ptr<ProtocolOutcome> outcome) {
  const CurrencyTest current = [origin, given] { return origin() && (!given || given()); };
  if (!current()) co_return false;
  ZelSetProtocolInputs inputs;
  inputs.fallbackServiceId = []() -> std::optional<std::string> {
    // The service of the live tunnel comes before the one selected on the page, and the page is
    // asked only when it has set its hook.
    if (MyVPN::state().activeServiceId) return MyVPN::state().activeServiceId;
    if (zelSelectedServiceIdHook) return zelSelectedServiceIdHook();
    return std::nullopt;
  };
  inputs.available = [](const ActiveService& service, VPNProtocolType protocol) {
    // Both tests are needed: the service must offer the protocol, and the connection controller
    // must accept that pair.
    const std::vector<VPNProtocolType> kinds = VPNProtocolFactory::availableProtocolsForService(service);
    return std::find(kinds.begin(), kinds.end(), protocol) != kinds.end() && MyVPN::canConnect(service, protocol);
  };
  inputs.isCurrent = current;
  inputs.loadServices = [scope, current]() -> async::Future<std::optional<ActiveServiceList>> {
    if (!current()) return async::makeReadyFuture(std::optional<ActiveServiceList>());
    GetActiveServicesArgs args{.accountScope = scope, .isCurrent = current};
    return getActiveServices(std::move(args))
        .future()
        .then([current](const DataOrFailure<ActiveServiceList>& listed) -> std::optional<ActiveServiceList> {
          // Tested again because the list arrives later; a list for an overtaken action is dropped
          // and counts as none.
          if (!current() || !listed.isSuccess() || !listed.data()) return std::nullopt;
          return *listed.data();
        });
  };
  inputs.parameters = action->parameters;
  // The test comes from the poll and includes the page's ownership, so it is stricter than
  // current.
  inputs.readStatus = [](CurrencyTest test) { return statusFor(std::move(test))(); };
  // Copied when the run starts. Without a page the hook is empty, and the run ends as failed at
  // its sixth step.
  inputs.switchProtocol = zelSwitchProtocolHook;
  async::Task<std::optional<ZelProtocolFailure>> switching = runZelSetProtocol(std::move(inputs));
  const std::optional<ZelProtocolFailure> failure = co_await switching;
  outcome->set = true;
  outcome->failure = failure;
  co_return current() && !failure;
}

}  // namespace

async::Task<bool> runZelVpnAction(ZelController& controller, ZelActionPtr action, std::function<bool()> panelPresent) {
  ZelController* zel = &controller;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest origin = originOf(controller, std::move(panelPresent), false);
  // Returning here, before the controller is involved, leaves the action's shown status as it was.
  if (!action || !origin()) co_return false;
  ZelPerform perform = [action, scope, origin](CurrencyTest given) {
    return vpnPerform(action, scope, origin, std::move(given)).future();
  };
  async::Task<bool> running = zel->actLocal(action, std::move(perform), origin);
  const bool done = co_await running;
  // Asked once more, so a result that arrives after the panel closed or the account changed is not
  // reported as done.
  co_return done && origin();
}

// Differs from the VPN run in requiring a signed-in user and in choosing the error key from the
// outcome.
async::Task<bool> runZelProtocolAction(ZelController& controller, ZelActionPtr action,
                                       std::function<bool()> panelPresent) {
  ZelController* zel = &controller;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest origin = originOf(controller, std::move(panelPresent), true);
  if (!action) co_return false;
  auto outcome = std::make_shared<ProtocolOutcome>();
  ZelPerform perform = [action, scope, origin, outcome](CurrencyTest given) {
    return protocolPerform(action, scope, origin, std::move(given), outcome).future();
  };
  // Evaluated when called, after the perform has filled in the outcome. For a service missing from
  // the list that gives zel_service_unavailable; an outcome never set gives the general
  // zel_protocol_switch_failed.
  ZelFailureKey failureKey = [outcome]() -> std::optional<std::string> {
    const ZelProtocolFailure shown =
        outcome->set && outcome->failure ? *outcome->failure : ZelProtocolFailure::failed;
    return std::string(zelProtocolFailureKey(shown));
  };
  async::Task<bool> running = zel->actLocal(action, std::move(perform), origin, std::move(failureKey));
  const bool done = co_await running;
  co_return done && origin();
}

}  // namespace korvel::app
