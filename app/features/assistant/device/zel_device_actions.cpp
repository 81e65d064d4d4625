/*
 * Reads the tunnel's status, polls it until it matches what an action wanted, and runs a protocol
 * switch on top of both. A switch passes through numbered steps that share one SwitchRun: the page
 * hands its ownership test and its cancellation into it, and the confirmation poll depends on
 * both. All waits draw on budgets measured from the start of the run. Errors thrown on the way
 * become an outcome, and the pending cancellation is called at the end whether the switch
 * succeeded or not.
 */
#include "app/features/assistant/device/zel_device_actions.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/features/assistant/models/zel_parameters.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Budgets use the executor's monotonic clock, so a change of the wall clock does not stretch or
// shorten them.
time::MonoTime monoNow() { return async::Executor::current()->now(); }

// What one protocol switch holds while it runs.
struct SwitchRun {
  time::MonoTime start;
  // Cleared when the run ends. The page may keep copies of the tests and capture callbacks, and
  // from then on they answer false or do nothing.
  bool active = true;
  CurrencyTest ownership;
  std::function<void()> cancelPending;
  // Once set it stays set for the run, and confirmationCurrent then fails even if the tunnel comes
  // up.
  bool conflict = false;
};

// Stores a hand-over of the home screen's while the action holds; a second one is a conflict.
template <class F>
std::function<void(F)> captureOnce(std::shared_ptr<SwitchRun> run, F SwitchRun::*slot, CurrencyTest actionCurrent) {
  // The closure shares ownership of the run, so a late call from the page still finds it alive.
  return [run, slot, actionCurrent](F given) {
    if (!actionCurrent()) return;
    if ((*run).*slot) {
      run->conflict = true;
      return;
    }
    (*run).*slot = std::move(given);
  };
}

// Returns none on success. Every wait is followed by a new test of the caller, because the action
// may have been overtaken meanwhile.
async::Task<std::optional<ZelProtocolFailure>> switchSteps(ZelSetProtocolInputs inputs, std::shared_ptr<SwitchRun> run,
                                                           CurrencyTest actionCurrent,
                                                           CurrencyTest confirmationCurrent) {
  using F = ZelProtocolFailure;
  // 1.
  if (!actionCurrent()) co_return F::failed;
  // 2.
  const json::Json noValue;
  // An absent protocol is passed on as JSON null, so one parser handles both cases.
  auto protocolMember = inputs.parameters.find("protocol");
  const std::optional<VPNProtocolType> protocol =
      zelProtocolParameter(protocolMember != inputs.parameters.end() ? *protocolMember : noValue);
  if (!protocol) co_return F::unknownProtocol;
  // 3.
  std::optional<std::string> serviceId;
  if (std::optional<std::string> named = zelTextParameter(inputs.parameters, "service_id")) {
    // A name made up of blanks counts as no name, and the fallback service is asked instead.
    const std::string trimmed(text::trim(*named));
    if (!trimmed.empty()) serviceId = trimmed;
  }
  if (!serviceId && inputs.fallbackServiceId) serviceId = inputs.fallbackServiceId();
  if (!serviceId || serviceId->empty()) co_return F::noService;
  // 4. The services, within the run's budget.
  if (!inputs.loadServices) co_return F::noService;
  async::Future<std::optional<ActiveServiceList>> loading = async::timeout(inputs.loadServices(), kZelProtocolSwitchBudget);
  const std::optional<ActiveServiceList> services = co_await loading;
  // Tested before the list is looked at, so an overtaken action ends as failed and not as a
  // missing service.
  if (!actionCurrent()) co_return F::failed;
  ActiveServicePtr service;
  if (services) {
    for (const ActiveServicePtr& s : *services) {
      if (s && s->id() == *serviceId) {
        service = s;
        break;
      }
    }
  }
  if (!service) co_return F::noService;
  // 5.
  if (!inputs.available || !inputs.available(*service, *protocol)) co_return F::unavailable;
  // 6. The home screen's switch, bounded by what is left of the budget.
  if (!inputs.switchProtocol) co_return F::failed;
  // If loading the services took 50 s, the switch itself gets 190 s.
  const time::Duration left = kZelProtocolSwitchBudget - (monoNow() - run->start);
  if (left <= time::Duration::zero() || !actionCurrent()) co_return F::failed;
  ZelProtocolSwitch request{
      .service = service,
      .protocol = *protocol,
      .originIsCurrent = actionCurrent,
      .onOwnershipCaptured = captureOnce<CurrencyTest>(run, &SwitchRun::ownership, actionCurrent),
      .onPendingCancellationCaptured = captureOnce<std::function<void()>>(run, &SwitchRun::cancelPending, actionCurrent)};
  async::Future<bool> switching = async::timeout(inputs.switchProtocol(std::move(request)), left);
  const bool switched = co_await switching;
  // 7. Seen connected while the switch still owns the home screen.
  if (!switched || !confirmationCurrent()) co_return F::failed;
  // The poll gets 30 s or what is left, whichever is less: a switch that ends at 225 s leaves it
  // 15 s.
  const time::Duration remaining = kZelProtocolSwitchBudget - (monoNow() - run->start);
  if (remaining <= time::Duration::zero()) co_return F::failed;
  auto readStatus = inputs.readStatus;
  ZelStatusReader reader = [readStatus, confirmationCurrent] {
    return readStatus ? readStatus(confirmationCurrent) : async::makeReadyFuture(ConnectionStatus::unknown);
  };
  // Time ends this poll, not the count: with pauses of 250 ms, 1000 checks would need about 250 s,
  // far more than the 30 s bound.
  const ZelConfirmBudget budget{.maxChecks = kZelProtocolConfirmChecks,
                                .timeout = std::min<time::Duration>(kZelProtocolConfirmBound, remaining)};
  async::Task<bool> confirming = confirmZelDeviceState(ConnectionStatus::connected, confirmationCurrent, std::move(reader), budget);
  const bool confirmed = co_await confirming;
  if (!confirmed) co_return F::failed;
  co_return std::nullopt;
}

}  // namespace

async::Task<std::optional<std::string>> readZelVpnStatus(ZelStatusReader reader) {
  if (!reader) co_return std::nullopt;
  std::optional<ConnectionStatus> status;
  // The reader is called inside the try as well, so one that throws at once is treated like a read
  // that fails later. Both leave the status empty.
  try {
    async::Future<ConnectionStatus> reading = async::timeout(reader(), kZelStatusReadBound);
    status = co_await reading;
  } catch (...) {
  }
  if (!status) co_return std::nullopt;
  switch (*status) {
    case ConnectionStatus::connected:
      co_return std::string("connected");
    case ConnectionStatus::connecting:
      co_return std::string("connecting");
    case ConnectionStatus::disconnected:
      co_return std::string("disconnected");
    default:
      co_return std::nullopt;
  }
}

// With the default budget the 59 pauses between 60 checks take 14.75 s, so when reads answer at
// once the count runs out just before the 15 s do.
async::Task<bool> confirmZelDeviceState(ConnectionStatus expected, CurrencyTest isCurrent, ZelStatusReader reader,
                                        ZelConfirmBudget budget) {
  // An empty test counts as one that holds.
  const auto current = [&isCurrent] { return !isCurrent || isCurrent(); };
  if (!reader) co_return false;
  const time::MonoTime start = monoNow();
  for (int check = 0; check < budget.maxChecks; ++check) {
    if (!current()) co_return false;
    const time::Duration elapsed = monoNow() - start;
    // Past this line some time is left, so the bound below is positive: at 13 s of 15 the read
    // gets 2 s.
    if (elapsed >= budget.timeout) co_return false;
    // Each read is bounded by 3 s, or by what is left when that is shorter.
    const time::Duration bound = std::min<time::Duration>(kZelStatusReadBound, budget.timeout - elapsed);
    std::optional<ConnectionStatus> status;
    try {
      async::Future<ConnectionStatus> reading = async::timeout(reader(), bound);
      status = co_await reading;
    } catch (...) {
    }
    // A read that failed or did not answer ends the whole poll.
    if (!status || !current()) co_return false;
    // The test was repeated after the read, so a matching status that arrives for an overtaken
    // action does not confirm it.
    if (*status == expected) co_return true;
    // No pause follows the last check, since no read would come after it.
    if (check + 1 < budget.maxChecks) co_await async::delay(kZelConfirmPause);
  }
  co_return false;
}

// Wraps switchSteps so that the cancellation and the end of the run happen on the error path too.
async::Task<std::optional<ZelProtocolFailure>> runZelSetProtocol(ZelSetProtocolInputs inputs) {
  auto run = std::make_shared<SwitchRun>();
  run->start = monoNow();
  // Copied out first because inputs is moved into the steps below.
  const CurrencyTest callerCurrent = inputs.isCurrent;
  const CurrencyTest actionCurrent = [run, callerCurrent] { return run->active && (!callerCurrent || callerCurrent()); };
  // Holds only when both hand-overs were made, neither was made twice, and the page still owns the
  // switch. A handler that reports success without handing them over therefore still ends as
  // failed.
  const CurrencyTest confirmationCurrent = [run, actionCurrent] {
    return actionCurrent() && !run->conflict && run->ownership && run->cancelPending && run->ownership();
  };
  std::optional<ZelProtocolFailure> outcome;
  try {
    async::Task<std::optional<ZelProtocolFailure>> steps =
        switchSteps(std::move(inputs), run, actionCurrent, confirmationCurrent);
    outcome = co_await steps;
  } catch (...) {
    outcome = ZelProtocolFailure::failed;
  }
  // 8. Whatever the switch left pending is cancelled.
  if (run->cancelPending) {
    try {
      run->cancelPending();
    } catch (...) {
      // A cancellation that throws turns even a confirmed switch into a failure.
      outcome = ZelProtocolFailure::failed;
    }
  }
  // Comes after the cancellation, so the tests given to the page can still hold while it runs.
  run->active = false;
  co_return outcome;
}

const char* zelProtocolFailureKey(ZelProtocolFailure failure) {
  switch (failure) {
    case ZelProtocolFailure::noService:
      return "zel_service_unavailable";
    case ZelProtocolFailure::unavailable:
    case ZelProtocolFailure::unknownProtocol:
      return "zel_protocol_unavailable";
    case ZelProtocolFailure::failed:
      break;
  }
  return "zel_protocol_switch_failed";
}

}  // namespace korvel::app
