// The search for the replacement: find it again in a fresh list of the account's services,
// choose its kind and load a usable configuration, up to maxAttempts tries.
//
// A failed fetch never stops anything: it is retried. A successful list without the
// replacement does not stop a working tunnel on its own either: after retryDelay a second
// read must confirm that the service is really gone; only then is the tunnel of that service
// stopped and the user told. A partial summary of the account confirms nothing.

#include "app/services/active_services/get_active_services.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/reconnect/reconnect_call.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app::reconnect {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

ActiveServicePtr listed(const ActiveServiceList& list, const std::string& id) {
  for (const ActiveServicePtr& service : list) {
    if (service && service->id() == id) return service;
  }
  return nullptr;
}

bool candidate(const ActiveService& service) {
  return !service.operation() && !service.provisioning() && VPNProtocolFactory::hasAnyConfiguredProtocol(service);
}

std::optional<VPNProtocolType> kindFor(const ReconnectCall& call, const ActiveService& service) {
  if (service.splitTunneling()) return VPNProtocolType::korvelDraxo;
  if (call.options.resolveProtocol) {
    if (const std::optional<VPNProtocolType> resolved = call.options.resolveProtocol(service)) return resolved;
  }
  return VPNProtocolFactory::resolvePreferredProtocol(service, MyVPN::state()._selectedProtocol);
}

// What the confirming read found.
enum class Confirmation { gone, listed, failed, superseded };

// After a list without the replacement: waits retryDelay and reads again.
Task<std::pair<Confirmation, ActiveServicePtr>> confirmMissing(CallPtr call) {
  const Future<void> pause = async::delay(call->options.retryDelay);
  co_await pause;
  if (!call->isCurrent()) co_return std::pair{Confirmation::superseded, ActiveServicePtr()};
  const Future<DataOrFailure<ActiveServiceList>> fetched = call->fetchServices();
  const DataOrFailure<ActiveServiceList> again = co_await fetched;
  if (!call->isCurrent()) co_return std::pair{Confirmation::superseded, ActiveServicePtr()};
  if (!again.isSuccess() || !again.data()) co_return std::pair{Confirmation::failed, ActiveServicePtr()};
  if (ActiveServicePtr found = listed(*again.data(), call->replacementId)) {
    co_return std::pair{Confirmation::listed, found};
  }
  // A partial summary of the account may leave out services it still has: it confirms
  // nothing, like a failed read.
  if (!call->options.getActiveServices && lastServicesSummaryPartial()) {
    MyVPN::trace("reconnect of " + call->serviceId + ": the services list is partial, nothing stopped");
    co_return std::pair{Confirmation::failed, ActiveServicePtr()};
  }
  co_return std::pair{Confirmation::gone, ActiveServicePtr()};
}

}  // namespace

Task<SearchOutcome> searchReplacement(CallPtr call) {
  const int tries = std::max(1, call->options.maxAttempts);
  for (int attemptNo = 1; attemptNo <= tries; ++attemptNo) {
    if (attemptNo > 1) {
      const Future<void> pause = async::delay(call->options.retryDelay);
      co_await pause;
    }
    if (!call->isCurrent()) co_return SearchOutcome::stopped;
    const Future<DataOrFailure<ActiveServiceList>> fetched = call->fetchServices();
    const DataOrFailure<ActiveServiceList> list = co_await fetched;
    if (!call->isCurrent()) co_return SearchOutcome::stopped;
    if (!list.isSuccess() || !list.data()) {
      MyVPN::trace("reconnect of " + call->serviceId + ": services list failed (try " + std::to_string(attemptNo) +
                   "), nothing stopped");
      continue;
    }

    ActiveServicePtr service = listed(*list.data(), call->replacementId);
    if (!service) {
      if (call->replacementId != call->serviceId) {
        MyVPN::trace("reconnect of " + call->serviceId + ": replacement " + call->replacementId +
                     " is not listed, tunnel left as it is");
        co_return SearchOutcome::stopped;
      }
      MyVPN::trace("reconnect of " + call->serviceId + ": not listed, reading the services again");
      const Task<std::pair<Confirmation, ActiveServicePtr>> confirming = confirmMissing(call);
      const std::pair<Confirmation, ActiveServicePtr> confirmed = co_await confirming;
      if (confirmed.first == Confirmation::superseded) co_return SearchOutcome::stopped;
      if (confirmed.first == Confirmation::failed) continue;  // retried like any failed list
      if (confirmed.first == Confirmation::gone) {
        if (!call->isCurrent()) co_return SearchOutcome::stopped;
        const Task<bool> stopping = stopOriginal(call, false);
        const bool stopped = co_await stopping;
        MyVPN::trace("reconnect of " + call->serviceId + ": the service is gone from the account, tunnel " +
                     (stopped ? "stopped" : "not stopped"));
        if (stopped) tellServiceGone(*call);
        co_return SearchOutcome::stopped;
      }
      service = confirmed.second;
    }

    if (!candidate(*service)) continue;
    const std::optional<VPNProtocolType> chosen = kindFor(*call, *service);
    if (!chosen) continue;
    call->kind = chosen;
    const Future<DataOrFailure<ActiveServicePtr>> loading = call->load(service, *chosen);
    const DataOrFailure<ActiveServicePtr> loaded = co_await loading;
    if (!call->isCurrent()) co_return SearchOutcome::stopped;
    const ActiveServicePtr data = loaded.isSuccess() && loaded.data() ? *loaded.data() : nullptr;
    if (data && !data->configurationSummary() && MyVPN::canConnect(*data, *chosen)) {
      call->usable = data;
      co_return SearchOutcome::usable;
    }
  }
  co_return SearchOutcome::notFound;
}

}  // namespace korvel::app::reconnect
