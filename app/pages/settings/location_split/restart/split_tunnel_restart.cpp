/*
 * Brings the tunnel back on a freshly fetched service after a split was saved. reconnectAfterSave
 * drives the page: it derives the service and protocol from the saved configuration, runs
 * restartTunnelAfterSave up to the given number of tries and then closes the page or shows the
 * failure. One try stops the tunnel, looks the service up, connects it and ends with
 * waitForTunnelStatus, which polls the status until a test holds or time runs out. The page is
 * held by a shared pointer across the waits, so its currency has to be tested again before each
 * try and before the result is shown.
 */
#include "app/pages/settings/location_split/restart/split_tunnel_restart.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// The service with the id in the list; with forceSplit a copy marked for split tunnelling
// (through its JSON form) when it is not marked.
ActiveServicePtr pickFrom(const ActiveServiceList& services, const std::string& id, bool forceSplit) {
  // Empty entries of the list are skipped and the first match wins. The mark is set on a copy
  // built from JSON, so the service object shared with the cache or the page stays unchanged.
  for (const ActiveServicePtr& service : services) {
    if (!service || service->id() != id) continue;
    if (!forceSplit || service->splitTunneling()) return service;
    try {
      json::Json marked = service->toJson();
      marked["split_tunneling"] = true;
      return ActiveService::fromJson(marked);
    } catch (...) {
      // When the copy cannot be made the unmarked service is still returned;
      // restartTunnelAfterSave chooses Draxo from forceSplit itself, so the try can go on.
      return service;
    }
  }
  return nullptr;
}

ActiveServiceList cachedForCurrentAccount() {
  std::shared_ptr<const ActiveServiceList> cached = ActiveServicesCacheService::instance().lastKnownForCurrentAccount();
  return cached ? *cached : ActiveServiceList{};
}

// The service as the backend describes it now; none on any failure or after the bound.
async::Task<ActiveServicePtr> fetchServiceOnce(std::string id, bool forceSplit, time::Duration bound) {
  // Failure, timeout and exception all become an empty pointer, so the caller needs a single test
  // to decide on another source. A successful reply without data counts as an empty list.
  try {
    async::Task<DataOrFailure<ActiveServiceList>> fetching = getActiveServices();
    async::Future<DataOrFailure<ActiveServiceList>> bounded = async::timeout(fetching, bound);
    const DataOrFailure<ActiveServiceList> reply = co_await bounded;
    if (!reply.isSuccess()) co_return nullptr;
    const ActiveServiceList listed = reply.data() ? *reply.data() : ActiveServiceList{};
    co_return pickFrom(listed, id, forceSplit);
  } catch (...) {
    co_return nullptr;
  }
}

async::Future<ConnectionStatus> readStatus() { return MyVPN::status({.preserveUnknown = true}); }

}  // namespace

async::Task<bool> waitForTunnelStatus(std::function<bool(ConnectionStatus)> test, time::Duration limit,
                                      time::Duration poll) {
  async::Executor& executor = *async::Executor::current();
  // The deadline uses the executor's clock and is tested before each reading, so a limit of zero
  // answers false without reading the status. With 25 s and a poll of 250 ms there are at most
  // about 100 readings.
  const time::MonoTime deadline = executor.now() + limit;
  while (executor.now() < deadline) {
    async::Future<ConnectionStatus> reading = readStatus();
    const ConnectionStatus status = co_await reading;
    if (test(status)) co_return true;
    async::Future<void> pause = async::delay(poll);
    co_await pause;
  }
  co_return false;
}

async::Task<bool> restartTunnelAfterSave(std::string serviceId, VPNProtocolType protocol, ActiveServiceList services,
                                         bool forceSplit, SplitTunnelRestartBounds bounds) {
  // The service is looked up before the tunnel is touched and kept as the last resort, for when
  // neither fetch nor the later cache lookup finds it.
  ActiveServicePtr fallback = pickFrom(cachedForCurrentAccount(), serviceId, forceSplit);
  if (!fallback) fallback = pickFrom(services, serviceId, forceSplit);

  async::Future<ConnectionStatus> reading = readStatus();
  const ConnectionStatus status = co_await reading;
  // Any status other than disconnected leads to a stop, including one that is still connecting. If
  // disconnected is not reported within stopWait, the try ends here and no new connect is started.
  if (status != ConnectionStatus::disconnected) {
    async::Future<bool> stopping = MyVPN::disconnect();
    co_await stopping;
    async::Task<bool> stopped = waitForTunnelStatus(
        [](ConnectionStatus now) { return now == ConnectionStatus::disconnected; }, bounds.stopWait, bounds.statusPoll);
    if (!co_await stopped) co_return false;
    async::Future<void> settle = async::delay(bounds.settle);
    co_await settle;
  }

  // The fetch comes first because the cached copies may still describe the service without the new
  // split. The order of sources is: two fetches 450 ms apart, the cache as it is now, then the
  // copy from before the stop.
  async::Task<ActiveServicePtr> first = fetchServiceOnce(serviceId, forceSplit, bounds.servicesFetch);
  ActiveServicePtr service = co_await first;
  if (!service) {
    async::Future<void> pause = async::delay(bounds.secondFetchAfter);
    co_await pause;
    async::Task<ActiveServicePtr> second = fetchServiceOnce(serviceId, forceSplit, bounds.servicesFetch);
    service = co_await second;
  }
  if (!service) service = pickFrom(cachedForCurrentAccount(), serviceId, forceSplit);
  if (!service) service = fallback;
  if (!service) co_return false;

  // A split needs Draxo, so it overrides the protocol passed in. The shared selection is changed
  // only in this case; another protocol is used for this connect without being stored as the
  // selection.
  if (forceSplit || service->splitTunneling()) protocol = VPNProtocolType::korvelDraxo;
  if (protocol == VPNProtocolType::korvelDraxo) MyVPN::state()._selectedProtocol = VPNProtocolType::korvelDraxo;
  bool connected = false;
  // Only a timeout is turned into a failed try here. Other exceptions reach reconnectAfterSave,
  // which then gives up without a second try.
  try {
    async::Future<bool> connecting = MyVPN::connectService(service, protocol, std::nullopt, true);
    async::Future<bool> bounded = async::timeout(connecting, bounds.connect);
    connected = co_await bounded;
  } catch (const async::TimeoutException&) {
    connected = false;
  }
  if (!connected) co_return false;
  // A successful connect call is not the end of the try: the status must also report connected
  // within connectedWait.
  async::Task<bool> up = waitForTunnelStatus([](ConnectionStatus now) { return now == ConnectionStatus::connected; },
                                             bounds.connectedWait, bounds.statusPoll);
  co_return co_await up;
}

async::Task<bool> reconnectAfterSave(LocationSplitPageState& state) {
  std::shared_ptr<LocationSplitPageState> page = state.self();
  // Copied, because the id in the page may be reset while this function waits.
  const std::optional<std::string> target = page->reconnectServiceId;
  if (!target || !page->originCurrent()) co_return false;
  const std::string& savedEntry = page->savedConfig ? page->savedConfig->entryServiceId : page->c.entryServiceId;
  // Split tunnelling is forced only when the target is the entry of the saved split. If the save
  // switched the split off, the saved entry is empty, and the service comes back with the protocol
  // remembered by the save.
  const bool forceSplit = !target->empty() && *target == savedEntry;
  const VPNProtocolType protocol =
      forceSplit ? VPNProtocolType::korvelDraxo : page->reconnectProtocol.value_or(MyVPN::state()._selectedProtocol);
  const SplitTunnelRestartBounds bounds;

  page->rebuild([&] {
    page->reconnecting = true;
    page->error.reset();
  });
  // Tested before each try, since the page may close or the session change in between. A page
  // opened without a currency test of its own counts as current.
  auto stillOurs = [page] {
    if (!page->mounted() || !page->editorScope || !page->editorScope->isCurrentNativeSession()) return false;
    const CurrencyTest& opener = page->props().isCurrent;
    return !opener || opener();
  };
  bool back = false;
  for (int attempt = 0; attempt < bounds.tries && !back; ++attempt) {
    if (!stillOurs()) {
      if (page->mounted()) page->rebuild([&] { page->reconnecting = false; });
      co_return false;
    }
    bool failed = false;
    try {
      async::Task<bool> trying =
          restartTunnelAfterSave(*target, protocol, page->services(), forceSplit, bounds);
      // The waits inside a try can add up to about 113 s (12 + 0.35 + 10 + 0.45 + 10 + 55 + 25),
      // so this limit of 85 s may end the try first. That counts as a failed try and the next one
      // may follow.
      async::Future<bool> bounded = async::timeout(trying, bounds.tryLimit);
      back = co_await bounded;
    } catch (const async::TimeoutException&) {
      back = false;
    } catch (...) {
      failed = true;
    }
    if (failed) break;
    // The pause is only for a try that has a successor; after the last one the result is shown at
    // once.
    if (!back && attempt + 1 < bounds.tries) {
      async::Future<void> pause = async::delay(bounds.pauseBetweenTries);
      co_await pause;
    }
  }
  if (page->mounted()) page->rebuild([&] { page->reconnecting = false; });
  AppActionEvents::splitRule(back ? "reconnect_fallback_ok" : "reconnect_fallback_failed", {.serviceId = *target});
  if (page->originCurrent()) {
    if (back) {
      // Cleared only on success. After a failure the id stays, because the reconnect button needs
      // it to run this function again.
      page->reconnectServiceId.reset();
      page->popSelf(page->savedConfig ? *page->savedConfig : page->c);
    } else {
      page->setError(page->text(LocationSplitPageState::kReconnectFailedKey), LocationSplitPageState::kReconnectFailedKey);
    }
  }
  co_return back;
}

}  // namespace korvel::app
