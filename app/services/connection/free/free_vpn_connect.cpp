// The free page's connect: save, allocate, replace the running tunnel, connect the free
// service with the Draxo protocol and confirm it. A tunnel that runs is stopped only under
// the switch hold the controller's own switches take (armed before the stop, settled on the
// new tunnel), so the device never sits without a tunnel and without a hold in between.
//
// Every step after a wait goes on only while the account scope is current, an access token
// is held and the intent revision is the one this connect owns: its own stop and its own
// connect each take exactly the next revision, and any other value means another connect
// or stop got in between, which then owns the tunnel.

#include <exception>
#include <memory>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/free/free_vpn_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using free_vpn_detail::BusyMark;
using free_vpn_detail::state;
using toolkit::async::Future;
using toolkit::async::Task;
using Outcome = FreeConnectOutcome;

constexpr const char* kUnconfirmed = "free_connect_unconfirmed";

Outcome failedWith(std::string reason, std::optional<std::string> detail = std::nullopt) {
  return Outcome{.connected = false,
                 .error = FreeVpnError{.reason = std::move(reason), .message = "", .retryAfterSeconds = {}},
                 .detail = std::move(detail)};
}

// What the steps share: the scope and the revision the connect owns, the captured stop of
// the tunnel that ran at the start, and the switch hold once one is taken.
struct Run {
  AccountRequestScope scope;
  int intent = 0;
  std::optional<std::string> runningId;
  std::function<Future<bool>()> stop;
  std::optional<SwitchHold> hold;

  bool current() const {
    return scope.isCurrent() && MyAPI::auth() && MyVPN::state().intentRevision == intent;
  }
};

Task<ConnectionStatus> readStatus(std::shared_ptr<Run> run) {
  const std::weak_ptr<Run> weak = run;
  const Future<ConnectionStatus> reading = MyVPN::status({.isCurrent =
                                                              [weak]() -> std::optional<bool> {
                                                                const std::shared_ptr<Run> r = weak.lock();
                                                                return r && r->current();
                                                              },
                                                          .preserveUnknown = true});
  co_return co_await reading;
}

// Stops the tunnel that runs, under a switch hold for the free service; none when stopped
// and the connect may go on, else the outcome.
Task<std::optional<Outcome>> replaceRunningTunnel(std::shared_ptr<Run> run, ActiveServicePtr service) {
  if (!run->stop || MyVPN::state().activeServiceId != run->runningId) {
    MyVPN::trace("free connect: the running tunnel changed, no stop of it is held");
    co_return failedWith(kUnconfirmed);
  }
  // The allocation is done and the free profile is bound to this device's key: the connect
  // needs neither an allocation nor an enrolment inside the hold.
  const Future<SwitchHold> holding =
      MyVPN::holdForSwitch(service, VPNProtocolType::korvelDraxo, {.preEnrolled = true, .userInitiated = false});
  run->hold = co_await holding;
  if (!run->current()) co_return Outcome{};

  const Future<bool> stopping = run->stop();
  if (MyVPN::state().intentRevision != run->intent + 1) co_return Outcome{};
  run->intent += 1;
  const bool stopped = co_await stopping;
  if (!stopped) {
    MyVPN::trace("free connect: the running tunnel did not stop");
    co_return failedWith(kUnconfirmed);
  }
  if (!run->current()) co_return Outcome{};
  co_return std::nullopt;
}

Task<Outcome> connectSteps(std::shared_ptr<Run> run, std::vector<std::int64_t> cityIds, FreeDomesticPolicy policy,
                           std::vector<json::Json> splitRules, FreeVpnConnection::ConnectOptions options) {
  const std::function<bool()> current = [weak = std::weak_ptr<Run>(run)] {
    const std::shared_ptr<Run> r = weak.lock();
    return r && r->current();
  };

  std::optional<FreeDomesticPolicy> savedPolicy;
  if (options.persist) {
    const Future<FreeVpnConnection::SaveResult> saving =
        FreeVpnConnection::_save(cityIds, policy, splitRules, run->scope, current);
    const FreeVpnConnection::SaveResult saved = co_await saving;
    if (!run->current()) co_return Outcome{};
    if (saved.error) co_return Outcome{.connected = false, .error = saved.error, .detail = std::nullopt};
    savedPolicy = saved.policy;
  }

  const Future<FreeAllocationResult> allocating = FreeVpnConnection::_allocate(
      cityIds, savedPolicy.value_or(policy), std::move(splitRules), current, options.takeover);
  const FreeAllocationResult allocated = co_await allocating;
  if (!run->current()) co_return Outcome{};
  if (!allocated.service) {
    co_return Outcome{.connected = false,
                      .error = allocated.error ? allocated.error : failedWith("free_unavailable").error,
                      .detail = std::nullopt};
  }
  const ActiveServicePtr service = allocated.service;

  const Task<ConnectionStatus> reading = readStatus(run);
  const ConnectionStatus before = co_await reading;
  if (!run->current()) co_return Outcome{};
  if (before != ConnectionStatus::disconnected) {
    const Task<std::optional<Outcome>> replacing = replaceRunningTunnel(run, service);
    std::optional<Outcome> ended = co_await replacing;
    if (ended) co_return std::move(*ended);
  }

  const VPNConfigurationApplyAttemptPtr attempt =
      MyVPN::beginOwnedConfigurationApply([scope = run->scope]() -> std::optional<bool> {
        return scope.isCurrent() && MyAPI::auth();
      });
  const SwitchHold hold = run->hold.value_or(SwitchHold());
  Future<bool> connecting = hold.run([service, attempt] {
    return attempt->run<bool>([service, attempt] {
      return MyVPN::connectService(service, VPNProtocolType::korvelDraxo, std::nullopt, true, attempt, true);
    });
  });
  if (MyVPN::state().intentRevision != run->intent + 1) {
    connecting.ignore();
    attempt->finish();
    co_return Outcome{};
  }
  run->intent += 1;
  bool up = false;
  std::exception_ptr failure;
  try {
    up = co_await connecting;
  } catch (...) {
    failure = std::current_exception();
  }
  attempt->finish();
  if (failure) std::rethrow_exception(failure);
  if (!run->current()) co_return Outcome{};

  if (!up) {
    const std::optional<ConnectResult>& result = MyVPN::state().lastConnectResult;
    std::string detail = result && result->detail ? *result->detail : std::string();
    MyVPN::trace("free connect: " + service->id() + " did not connect: " + (detail.empty() ? "-" : detail));
    co_return failedWith(kUnconfirmed, std::move(detail));
  }
  if (MyVPN::state().activeServiceId != service->id()) co_return failedWith(kUnconfirmed);
  const Task<ConnectionStatus> confirming = readStatus(run);
  const ConnectionStatus after = co_await confirming;
  if (!run->current()) co_return Outcome{};
  if (after != ConnectionStatus::connected) co_return failedWith(kUnconfirmed);
  MyVPN::trace("free connect: " + service->id() + " connected");
  co_return Outcome{.connected = true, .error = std::nullopt, .detail = std::nullopt};
}

Task<Outcome> connectTask(std::vector<std::int64_t> cityIds, FreeDomesticPolicy policy,
                          std::vector<json::Json> splitRules, FreeVpnConnection::ConnectOptions options) {
  if (state().busy) co_return Outcome{};
  if (!FreeVpnConnection::parseValidIds(json::Json(cityIds))) co_return failedWith("free_validation");

  auto run = std::make_shared<Run>(Run{.scope = captureAccountRequestScope(MyApiAccountClient::instance()),
                                       .intent = MyVPN::state().intentRevision,
                                       .runningId = std::nullopt,
                                       .stop = nullptr,
                                       .hold = std::nullopt});
  const std::optional<std::string>& running = MyVPN::state().activeServiceId;
  if (running && !running->empty()) {
    run->runningId = running;
    const std::weak_ptr<Run> weak = run;
    // The stop fires only at this revision and for this service (the conditional stop's own
    // test); once fired it runs at the revision it took itself, so its test asks for the
    // account alone. The free tunnel is a Draxo start: a running Draxo tunnel moves to it.
    run->stop = MyVPN::captureCurrentConditionalStop(
        [weak]() -> std::optional<bool> {
          const std::shared_ptr<Run> r = weak.lock();
          return r && r->scope.isCurrent() && MyAPI::auth();
        },
        *running, DisconnectSource::switching, VPNProtocolType::korvelDraxo);
  }
  if (!run->current()) co_return Outcome{};
  if (run->scope.owner().empty()) co_return failedWith("free_sign_in_required");
  const BusyMark busy;

  Outcome outcome;
  std::exception_ptr failure;
  try {
    const Task<Outcome> steps =
        connectSteps(run, std::move(cityIds), std::move(policy), std::move(splitRules), options);
    outcome = co_await steps;
  } catch (...) {
    failure = std::current_exception();
  }
  if (run->hold) {
    // Settles on the new tunnel, or is orphaned and watched when this connect gave way.
    const Future<void> finishing = run->hold->finish(!failure && run->current());
    try {
      co_await finishing;
    } catch (...) {
      // A hold that fails to settle is the controller's to watch; the connect still ends.
    }
  }
  if (failure) std::rethrow_exception(failure);
  co_return outcome;
}

}  // namespace

Future<FreeConnectOutcome> FreeVpnConnection::connectDetailed(std::vector<std::int64_t> cityIds,
                                                              FreeDomesticPolicy policy,
                                                              std::vector<json::Json> splitRules,
                                                              ConnectOptions options) {
  return connectTask(std::move(cityIds), std::move(policy), std::move(splitRules), options).future();
}

}  // namespace korvel::app
