// The service a connect uses: the selected one re-read from the backend. A Draxo-capable
// service with an id and no provisioning in progress connects at once while the services
// are re-read behind it; any other waits a bounded time for the fresh list and keeps the
// cached service when the backend is slow.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_connection_history.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {


// Returns null when no entry has the id. Null entries are skipped, so callers may pass a list with
// gaps, and the first match wins.
ActiveServicePtr findById(const ActiveServiceList& services, const std::string& id) {
  for (const ActiveServicePtr& service : services) {
    if (service && service->id() == id) return service;
  }
  return nullptr;
}

// What a read captured of the account and the list: it applies only while all still hold.
struct ReadOwner {
  // Held apart from unchanged(), which does not test it: each user of this struct asks
  // isCurrentNativeSession() on the scope itself.
  AccountRequestScope scope;
  int accountRevision = 0;
  std::string owner;
  int epoch = 0;
  // Compared by pointer, so a newly stored list counts as a change even when its contents are
  // equal.
  std::shared_ptr<const ActiveServiceList> cached;

  bool unchanged(int epochNow) const {
    return accountRevision == MyAPI::accountRevision().value() &&
           owner == MyAPI::_accessTokenOwner(MyAPI::accessToken) && epoch == epochNow &&
           cached == ActiveServicesCacheService::instance().lastKnown();
  }
};

}  // namespace

// Both arguments are taken by value, so they stay alive in the coroutine's frame across the save.
// The page fields are set outside update(), which is why both callers follow with an empty one.
async::Task<void> HomePageState::_applyFreshServices(ActiveServiceList fresh, ActiveServicePtr selected) {
  const std::optional<std::string> pinned =
      MyVPN::pinnedServiceId(MyVPN::state().activeServiceId, fresh, MyVPN::state().splitTunnelActive);
  _servicesList._services = VpnConnectionHistory::instance().sorted(_free._withSavedFreeService(fresh), pinned);
  // A null selected keeps the present selection; the background refresh relies on this when the
  // user has moved to another service.
  if (selected) _selectedService = selected;
  // Invalidates reads still under way: one that captured epoch 4 finds 5 here, its unchanged()
  // fails and its answer is not applied over this list.
  ++_connectFlow._servicesEpoch;
  _recordOperationSnapshot(fresh, _servicesList._services, MyAPI::accountRevision().value(),
                           MyAPI::_accessTokenOwner(MyAPI::accessToken),
                           captureAccountRequestScope(MyApiAccountClient::instance()));
  // Free services are shown but kept out of the saved list.
  ActiveServiceList paid;
  for (const ActiveServicePtr& service : fresh) {
    if (service && !service->isFree()) paid.push_back(service);
  }
  try {
    const async::Future<void> saved = ActiveServicesCacheService::instance().save(std::move(paid));
    co_await saved;
  } catch (const std::exception& e) {
    // The fresh list is shown all the same; the next load saves it again.
    log::debug("home", std::string("fresh services not cached: ") + e.what());
  }
}

// Hands back a service or throws. _connect catches the throw: if its connect test still holds, the
// button goes off and the error is passed on, otherwise it ends silently. The caller must run its
// own test again afterwards, since a copy is returned even if the connect lost its place during
// the save.
async::Task<ActiveServicePtr> HomePageState::_freshServiceForConnect(CurrencyTest isCurrent) {
  if (!isCurrent || !isCurrent()) throw async::StateError(kConnectOwnershipChanged);
  const ActiveServicePtr service = _selectedService;
  if (!service) throw async::StateError(kConnectOwnershipChanged);
  if (service->isFree()) co_return service;

  // Captured before the first wait, so that later comparisons are against the account and list
  // this connect began with.
  const ReadOwner read{.scope = captureAccountRequestScope(MyApiAccountClient::instance()),
                       .accountRevision = MyAPI::accountRevision().value(),
                       .owner = MyAPI::_accessTokenOwner(MyAPI::accessToken),
                       .epoch = _connectFlow._servicesEpoch,
                       .cached = ActiveServicesCacheService::instance().lastKnown()};
  // Another selected protocol does not rule Draxo out: a split-tunneling service counts as well,
  // provided it allows korvel-draxo.
  const bool draxoCapable = (_protocol == VPNProtocolType::korvelDraxo || service->splitTunneling()) &&
                            service->allowsVpnProtocol("korvel-draxo");

  if (draxoCapable && !service->id().empty() && !service->provisioning()) {
    MyVPN::trace("fresh services: draxo fast-path immediate connect (" + service->id() + ")");
    // Runs detached with its result ignored, so it can neither delay nor fail the connect. The
    // captured values are passed by value because this frame may be gone before the read ends.
    _refreshServicesBehindConnect(service->id(), read.scope, read.accountRevision, read.owner, read.epoch, read.cached)
        .future()
        .ignore();
    co_return service;
  }

  // Numbers the reads: when read 8 starts, the test of read 7 stops holding, even if nothing else
  // has changed.
  const int readSeq = ++_connectFlow._freshServicesReadSeq;
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  const CurrencyTest requestTest = [weak, readSeq, isCurrent, read] {
    std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
    if (!page || !page->mounted()) return false;
    const auto* self = static_cast<HomePageState*>(page.get());
    return self->_connectFlow._freshServicesReadSeq == readSeq && isCurrent() &&
           read.unchanged(self->_connectFlow._servicesEpoch);
  };
  const time::Duration bound = draxoCapable ? draxoFreshServicesBound : freshServicesBound;
  const time::MonoTime start = async::Executor::current()->now();

  std::optional<DataOrFailure<ActiveServiceList>> answer;
  bool timedOut = false;
  std::exception_ptr failure;
  {
    const async::Future<DataOrFailure<ActiveServiceList>> reading = _readActiveServices(read.scope, requestTest);
    try {
      const async::Future<DataOrFailure<ActiveServiceList>> bounded = async::timeout(reading, bound);
      answer = co_await bounded;
    } catch (const async::TimeoutException&) {
      // A time-out exception with the read already complete came from the read itself and is a
      // failure. With the read still pending, the bound ran out, and the cached service can be
      // used.
      if (reading.isReady()) {
        failure = std::current_exception();
      } else {
        timedOut = true;
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  if (timedOut) {
    // Slowness alone does not stop the connect, but a changed session does: the cached service
    // belongs to the account that was captured.
    if (isCurrent() && read.scope.isCurrentNativeSession()) co_return service;
    throw async::StateError(kConnectOwnershipChanged);
  }

  const bool ok = answer && answer->isSuccess() && answer->data().has_value();
  MyVPN::trace(std::string("fresh services: ") + (ok ? "ok" : "failed") + " in " + MyVPN::_ms(start));
  if (!isCurrent() || !read.scope.isCurrentNativeSession()) throw async::StateError(kConnectOwnershipChanged);

  // A failed answer, or a list replaced during the read, skips this block and falls to the lookup
  // below, which does not touch the shown list.
  if (mounted() && _signedIn() && read.unchanged(_connectFlow._servicesEpoch) && ok) {
    const ActiveServiceList& fresh = *answer->data();
    const ActiveServicePtr copy = findById(fresh, service->id());
    // A list that is unusable or lacks this service is dropped whole, and the connect goes on with
    // the service it started with.
    if (!_servicesList._freshServicesUsable(fresh) || !copy) co_return service;
    co_await _applyFreshServices(fresh, copy);
    if (mounted() && isCurrent()) update([] {});
    co_return copy;
  }
  // Prefers the entry now on screen, as another load may have replaced the object captured at the
  // start.
  if (ActiveServicePtr shown = findById(_servicesList._services, service->id())) co_return shown;
  co_return service;
}

// Tied to the account, session and list but not to the connect, so it may still apply after that
// connect has ended. It has no time bound, because nobody waits for it.
async::Task<void> HomePageState::_refreshServicesBehindConnect(std::string serviceId, AccountRequestScope scope,
                                                               int accountRevision, std::string owner, int epoch,
                                                               std::shared_ptr<const ActiveServiceList> cached) {
  const ReadOwner read{.scope = scope, .accountRevision = accountRevision, .owner = owner, .epoch = epoch,
                       .cached = cached};
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  const CurrencyTest requestTest = [weak, read] {
    std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
    return page && page->mounted() && read.scope.isCurrentNativeSession() &&
           read.unchanged(static_cast<HomePageState*>(page.get())->_connectFlow._servicesEpoch);
  };
  std::optional<DataOrFailure<ActiveServiceList>> answer;
  try {
    const async::Future<DataOrFailure<ActiveServiceList>> reading = _readActiveServices(scope, requestTest);
    answer = co_await reading;
  } catch (...) {
    // The connect already went on with the service it had; a failed read changes nothing.
    co_return;
  }
  // Tested again after the wait, since the page, account or list may have changed while the read
  // ran.
  if (!requestTest() || !answer || !answer->isSuccess() || !answer->data()) co_return;
  const ActiveServiceList& fresh = *answer->data();
  // An answer without the service being connected does not replace the list it came from.
  if (!_servicesList._freshServicesUsable(fresh) || !findById(fresh, serviceId)) co_return;
  ActiveServicePtr selected;
  // The user may have picked another service meanwhile. Then selected stays null: the list is
  // refreshed and the new choice is left alone.
  if (_selectedService && _selectedService->id() == serviceId) selected = findById(fresh, serviceId);
  co_await _applyFreshServices(fresh, selected);
  if (mounted()) update([] {});
}

}  // namespace korvel::app
