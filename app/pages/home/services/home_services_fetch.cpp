// One fetch of the account's services for the screen: the backend read under a 95 s guard,
// the checks that drop a stale result, the merge with what the screen shows, the cache save
// and what follows a fresh list. Who may show or clear the home error is decided by the
// pass's ownership check and, during a manual refresh, by the refresh's.

#include <set>
#include <string>
#include <vector>

#include "app/features/past_due/past_due_flow.h"
#include "app/pages/home/model/home_identity.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/business/business_state.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/connection/watches/new_service_watch.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/services/split_exits/split_missing_exits_watch.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace {

// Races a backend read against a timer through one completer, then applies the answer to the
// page's service list. Predicates built at the start are asked again after the waits, because the
// account, the page or the list may have changed meanwhile. A successful answer raises the list's
// generation, which makes other work that noted the older number drop its result. A failed answer
// falls back to cached services when the list is empty. Exceptions are caught and turned into home
// error text, so the cleanup at the end runs on success and failure alike.
constexpr const char* kTag = "Services";
constexpr time::Duration kFetchGuard = std::chrono::seconds(95);


using toolkit::async::isTimeout;

}  // namespace

toolkit::async::Task<void> HomePageState::_fetchActiveServers(ErrorOwnershipCheck ownsAdmittedError) {
  using Result = DataOrFailure<ActiveServiceList>;
  // Held in the coroutine frame, this keeps the page object alive across each co_await; it may
  // still be unmounted, hence the separate mounted() checks.
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  std::weak_ptr<toolkit::ui::StateBase> weak = keep;

  // Captured before the first wait, so later steps stay tied to the account that started the fetch
  // even if another signs in.
  const HomeErrorOrigin origin = HomeErrorOrigin::capture();
  const HomeErrorSnapshot errorAtStart = HomeErrorSnapshot::of(_homeError, _homeErrorOrigin, _homeErrorSeq);
  const HomeIdentity account = HomeIdentity::capture(std::nullopt, _protocol);
  const ReminderAccountScope reminderScope = ReminderAccount::capture();
  const int generation = _servicesList._fetchGeneration;
  auto live = std::make_shared<bool>(true);

  // Leaves the generation out on purpose: a successful fetch raises it itself, and the steps after
  // that still need this test to hold. Call sites that run before the raise compare the generation
  // separately.
  auto current = [this, &origin, &account] {
    return mounted() && origin.isCurrent() && MyAPI::hasAccessToken() && account.accountCurrent() &&
           !_servicesList._revalidateAgain;
  };
  // Handed to the backend read, which may outlive this fetch: the live flag is cleared on
  // every way out, before the page can go.
  CurrencyTest requestCurrent = [this, live, weak, origin, account, generation] {
    // Must come first: once the page is gone, reading any member through this would touch freed
    // memory.
    if (!*live || weak.expired()) return false;
    return mounted() && origin.isCurrent() && MyAPI::hasAccessToken() && account.accountCurrent() &&
           !_servicesList._revalidateAgain && _servicesList._fetchGeneration == generation;
  };
  auto ownsError = [this, &ownsAdmittedError, &errorAtStart] {
    // The pass's claim holds only while the home error is exactly the one seen at the start; an
    // error raised or cleared since then ends it. The refresh's claim below is tried next.
    if (ownsAdmittedError && ownsAdmittedError() &&
        HomeErrorSnapshot::of(_homeError, _homeErrorOrigin, _homeErrorSeq) == errorAtStart) {
      return true;
    }
    return _servicesList._refreshingServices && _servicesList._refreshOwner && _servicesList._refreshOwner();
  };
  auto showError = [this, &origin](std::string text) {
    update([this, &origin, &text] { _setHomeError(std::move(text), {.origin = origin}); });
  };

  _loadSuspendedServicesIfDue();

  toolkit::async::Completer<Result> result;
  _servicesList._fetchCompleter = result;
  _servicesList._fetchWatchdog.emplace(kFetchGuard, [live, result] {
    // If the read has already settled the completer, the timer changes nothing. Otherwise it
    // clears the live flag first, so the read's currency test turns false, and then ends the wait
    // with a timeout.
    if (result.isCompleted()) return;
    *live = false;
    result.tryCompleteError(
        std::make_exception_ptr(toolkit::async::TimeoutException(kFetchGuard, "services refresh")));
  });

  std::exception_ptr error;
  try {
    toolkit::async::Future<Result> read = _readActiveServices(origin.scope, requestCurrent).future();
    // Forwards the read's value or exception. Whichever settles the completer first wins, so an
    // answer arriving after 95 s is ignored.
    read.onComplete([result](const toolkit::async::Future<Result>& done) { result.tryCompleteFrom(done); });
    const Result answer = co_await result.future();

    if (current() && _servicesList._fetchGeneration == generation) {
      if (!answer.isSuccess()) {
        _servicesFailedForPurchase();
        bool stop = false;
        if (_servicesList._services.empty()) {
          _seedFromPrimedCache();
          // Seeding writes the list without a redraw, so an empty update follows.
          if (!_servicesList._services.empty()) update([] {});
        }
        if (_servicesList._services.empty()) {
          toolkit::async::Future<std::optional<CachedActiveServices>> reading =
              ActiveServicesCacheService::instance().getCached();
          std::optional<CachedActiveServices> cached = co_await reading;
          // Reading the stored cache suspends, so both tests are repeated; a list applied
          // meanwhile must not be covered by cached services or an error.
          if (!current() || _servicesList._fetchGeneration != generation) {
            stop = true;
          } else if (cached) {
            _adoptCachedServices(cached->services);
          }
        }
        // A background failure stays silent while services are listed: with three on screen a
        // failed poll shows nothing, but a failed manual refresh shows its error.
        if (!stop && ownsError() && (_servicesList._services.empty() || _servicesList._refreshingServices)) {
          showError(MyAPI::_formatErrorMessage(answer.message().value_or("")));
        }
      } else {
        _servicesList._servicesFetchedOnce = true;
        // Success without data counts as an empty list.
        const ActiveServiceList fetched = answer.data().value_or(ActiveServiceList{});
        // The paid services the owner has now: one that was not there before may be offered.
        std::vector<std::string> paidIds;
        for (const ActiveServicePtr& service : fetched) {
          if (!service->isFree()) paidIds.push_back(service->id());
        }
        NewServiceWatch::instance().observe(account.tokenOwner, paidIds);
        // A partial summary may leave services out: those shown stay, and no remembered wish
        // is forgotten for a service it does not list.
        const bool partialSummary = lastServicesSummaryPartial();
        ActiveServiceList ordered = VpnConnectionHistory::instance().sorted(
            _free._withSavedFreeService(_servicesList._mergeFetched(fetched, partialSummary)),
            _servicesList._pinnedServiceId());
        // From here requestCurrent is false and loads that noted the old number discard their
        // cached result. With 4 at the start, the value is now 5.
        ++_servicesList._fetchGeneration;
        const bool differs = !_servicesList._sameServices(ordered, _servicesList._services);
        // Read before the error is cleared below, so that clearing it still causes a redraw when
        // the list itself is unchanged.
        const bool errorWasShown = _homeError.has_value();
        if (ownsError()) _setHomeError(std::nullopt, {.origin = origin});
        if (differs) {
          // ordered is moved from here; the steps below read the page's list instead.
          _servicesList._services = std::move(ordered);
          _ensureSelectedService();
          std::vector<std::string> corporate;
          for (const ActiveServicePtr& service : _servicesList._services) {
            if (service->isCorporate()) corporate.push_back(service->id());
          }
          BusinessState::instance().corporateServicesSeen(corporate);
        }
        if (!differs) {
          // An unchanged list skipped the selection pass: the split-exit notices follow it here.
          SplitExitDismissals::instance().reconcile(_servicesList._services).ignore();
          SplitMissingExitsWatch::instance().check(_servicesList._services).ignore();
        }
        _recordOperationSnapshot(fetched, _servicesList._services, account.accountRevision, account.tokenOwner,
                                 origin.scope);
        if (differs || errorWasShown || _servicesList._servicesLoading)
          update([this] { _servicesList._servicesLoading = false; });

        ActiveServiceList toSave;
        for (const ActiveServicePtr& service : _servicesList._services) {
          // Free services are left out of the saved copy, so a list holding only free ones is
          // saved as empty.
          if (!service->isFree()) toSave.push_back(service);
        }
        toolkit::async::Future<void> saving = ActiveServicesCacheService::instance().save(std::move(toSave));
        co_await saving;

        // Saving suspended, so a sign-out, account change or newly requested revalidation skips
        // the follow-ups. The generation is not compared, since this fetch has moved it.
        if (current()) {
          std::vector<std::string> listed;
          std::set<std::string> unconfigured;
          for (const ActiveServicePtr& service : _servicesList._services) {
            listed.push_back(service->id());
            // With A configured and B not, listed holds A and B while unconfigured holds only B.
            if (!VPNProtocolFactory::hasAnyConfiguredProtocol(*service)) unconfigured.insert(service->id());
          }
          if (!partialSummary) VpnDesiredState::forgetUnlessListed(std::move(listed)).ignore();
          toolkit::async::Future<void> pruning =
              ServerConfigTimer::instance().retainOnlyProvisioning(std::move(unconfigured));
          co_await pruning;
          if (differs) ReminderScheduler::refresh(reminderScope, _servicesList._services).ignore();
          if (mounted()) {
            // Taken after this fetch's own raise, so the offer stays valid until a later fetch
            // applies its answer: noted at 5, it fails at 6.
            const int offeredAt = _servicesList._fetchGeneration;
            CurrencyTest stillThisList = [this, weak, offeredAt] {
              return !weak.expired() && mounted() && _servicesList._fetchGeneration == offeredAt;
            };
            PastDueFlow::maybeShow(context(), _servicesList._services, origin.scope, std::move(stillThisList)).ignore();
          }
        }
      }
    }
  } catch (...) {
    // Also reached when the cache save or the pruning throws, by which time the new list is
    // already in place. The exception is not passed on to the caller.
    error = std::current_exception();
  }

  if (error) {
    log::debug(kTag, "[Services] screen refresh failed type=" + toolkit::async::typeNameOf(error));
    if (current()) {
      _servicesFailedForPurchase();
      if (ownsError() && (_servicesList._services.empty() || _servicesList._refreshingServices)) {
        // Only a timeout gets its own wording; other exceptions share one translated text.
        showError(isTimeout(error) ? MyAPI::formatErrorForUser(error) : MyAPI::tr("services_invalid_response"));
      }
    }
  }

  *live = false;
  // Cancelled after the live flag is cleared, so neither the timer nor a read still running can
  // act for this fetch any more.
  if (_servicesList._fetchWatchdog) _servicesList._fetchWatchdog->cancel();
  _servicesList._fetchWatchdog.reset();
  _servicesList._fetchCompleter.reset();
  // Covers failures, which may leave the loading state set. A stale fetch leaves it alone.
  if (current() && _servicesList._servicesLoading) update([this] { _servicesList._servicesLoading = false; });
}

}  // namespace korvel::app
