/*
 * Turns the account's settings, services and remembered facts into local notifications, and
 * rebuilds the whole set when something it listens to changes. Triggers end in refresh, which
 * restarts a debounce timer; the timer starts _run, which lets one _runOnce work at a time and
 * notes whether another is wanted. _runOnce gathers the facts, builds and filters the plan and
 * hands it to LocalNotifier. The cached services and the last plan are shared between runs and
 * belong to one account, so an account change drops them. The account can change during a
 * co_await, so a run tests its captured scope again before going on.
 */
#include "app/services/notifications/scheduler/reminder_scheduler.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "app/services/analytics/ga4_app_instance.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/trial_at_checkout.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/notifications/checkout/checkout_breadcrumb_store.h"
#include "app/services/notifications/checkout/pending_checkout_resolver.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/push/push_permission_gate.h"
#include "app/services/notifications/push/push_registrar.h"
#include "app/services/notifications/reminders/reminder_plan.h"
#include "app/services/notifications/scheduler/reminder_facts.h"
#include "app/services/notifications/scheduler/reminder_services.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

constexpr const char* kLogTag = "notifications";

// The same choice of clock as in reminder_facts, so the plan's now can be compared with the times
// stored there.
time::WallTime wallNow() {
  const async::Executor* executor = async::Executor::current();
  return executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

std::string translate(std::string_view key, const toolkit::l10n::Args& args) {
  return toolkit::l10n::formatMessage(MyAPI::tr(key), args);
}

// The same account as the scope, looked at between the notices shown at once.
bool stillAccountOf(const ReminderAccountScope& scope) {
  // Compares the live revision, token owner and generation with those the scope holds; a
  // difference in one of them is enough to stop.
  return MyAPI::accountRevision().value() == scope.accountRevision() &&
         MyAPI::_accessTokenOwner(MyAPI::accessToken) == scope.owner() &&
         ReminderAccount::generation() == scope.generation();
}

// The names are copied into strings the set owns, and std::less<> allows lookups by string_view
// without building a string.
std::set<std::string, std::less<>> ownedNames(const std::set<ReminderCategory>& categories) {
  std::set<std::string, std::less<>> names;
  for (ReminderCategory c : categories) names.insert(std::string(reminderCategoryName(c)));
  return names;
}

}  // namespace

ReminderScheduler& ReminderScheduler::instance() {
  static auto* scheduler = new ReminderScheduler;  // never freed: its listeners outlive static destruction
  // Runs on each call, not just the first, so a replaced revision notifier is noticed the next
  // time anything reaches the scheduler.
  scheduler->_listen();
  return *scheduler;
}

ReminderScheduler::ReminderScheduler() {
  // The listeners reach back through instance(), so they may fire only after this constructor has
  // returned; firing inside it would re-enter the initialisation of the static.
  NotificationSettingsStore::revision().addListener([] { refresh().ignore(); });
  TrialAtCheckout::instance().changes().addListener([] { refresh().ignore(); });
  ReminderAccount::addListener([] { instance()._accountChanged(); });
}

// The account revision notifier is the API client's; a new client state brings a new one,
// which the scheduler then listens to as well.
void ReminderScheduler::_listen() {
  const void* source = &MyAPI::accountRevision();
  // The notifier's address identifies it. Without this test each call of instance() would add one
  // more listener to the same notifier.
  if (_revisionSource == source) return;
  _revisionSource = source;
  MyAPI::accountRevision().addListener([] { refresh().ignore(); });
}

void ReminderScheduler::_accountChanged() {
  // Both belong to the previous account and are dropped before the refresh, so the next run
  // fetches services instead of planning with the old ones.
  _cachedServices.reset();
  _lastPlan.clear();
  refresh().ignore();
}

// The returned future is ready at once and does not wait for the run, which starts when the timer
// fires. Services passed in spare that run a fetch; without them the cache stays as it is.
Future<void> ReminderScheduler::refresh(std::optional<ReminderAccountScope> scope,
                                        std::optional<ActiveServiceList> services) {
  ReminderScheduler& self = instance();
  const ReminderAccountScope s = scope ? std::move(*scope) : ReminderAccount::capture();
  // A caller may hold a scope captured before an account change; its services must not reach the
  // cache of the new account.
  if (!s.isCurrent()) return async::makeReadyFuture();
  if (services && s.mayStore()) self._cachedServices = std::move(*services);
  self._arm();
  return async::makeReadyFuture();
}

void ReminderScheduler::_arm() {
  // Each call pushes the run back. Two calls half a kDebounce apart give one run, a full kDebounce
  // after the second.
  _debounce.cancel();
  if (!async::Executor::current()) return;  // no loop: nothing can run
  _debounce = async::Timer(kDebounce, [] { _run().ignore(); });
}

Task<> ReminderScheduler::_run() {
  ReminderScheduler& self = instance();
  if (self._running) {
    // However many calls arrive during a run, they leave one mark and so cause one further run.
    self._rerun = true;
    co_return;
  }
  self._running = true;
  std::exception_ptr failure;
  try {
    Task<> once = _runOnce();
    co_await once;
  } catch (...) {
    // The failure is held back until the flags are settled. If it left at once, _running would
    // stay true and later calls would only set _rerun.
    failure = std::current_exception();
  }
  self._running = false;
  if (self._rerun) {
    self._rerun = false;
    // The repeat goes through refresh and its timer, so it still merges with triggers that arrive
    // just now.
    refresh().ignore();
  }
  if (failure) std::rethrow_exception(failure);
}

// A failure, a timeout or an outdated scope gives an empty list that is not cached, so the next
// run asks again. A successful answer is cached even when it is empty.
Task<ActiveServiceList> ReminderScheduler::_fetchServices(ReminderAccountScope scope) {
  try {
    Future<DataOrFailure<ActiveServiceList>> fetching = async::timeout(
        getActiveServices({.includeFree = false, .isCurrent = [scope] { return scope.isCurrent(); }}).future(),
        kServicesBound);
    DataOrFailure<ActiveServiceList> result = co_await fetching;
    // Must come before the cache is written, or a late answer would leave one account's services
    // to another.
    if (!scope.isCurrent() || !result.isSuccess()) co_return ActiveServiceList{};
    ActiveServiceList list = result.data() ? *result.data() : ActiveServiceList{};
    instance()._cachedServices = list;
    co_return list;
  } catch (...) {
    co_return ActiveServiceList{};
  }
}

Task<> ReminderScheduler::_runOnce() {
  ReminderScheduler& self = instance();
  // Both scopes are taken together before the first wait, so they stand for the same account
  // throughout the run.
  const ReminderAccountScope scope = ReminderAccount::capture();
  const AccountRequestScope requestScope = captureAccountRequestScope(MyApiAccountClient::instance());
  try {
    // 1. Signed out: nothing of any account stays scheduled.
    if (!scope.mayStore()) {
      // A scope that may not store but is still current means signed out, and the reminders are
      // cleared. One that is no longer current leaves them alone for the run of the newer account.
      if (scope.isCurrent()) {
        self._lastPlan.clear();
        Future<void> clearing = LocalNotifier::apply({}, scope);
        co_await clearing;
      }
      co_return;
    }
    // 2.-3. The settings, as the backend has them.
    Future<NotificationSettings> loading = NotificationSettingsStore::load(scope);
    NotificationSettings settings = co_await loading;
    if (!scope.isCurrent()) co_return;
    Future<NotificationSettings> syncing = NotificationSettingsStore::syncFromServer(settings, scope);
    settings = co_await syncing;
    if (!scope.isCurrent()) co_return;
    // Settings are judged after the sync, so reminders switched off on the backend clear the
    // schedule in this very run.
    if (!settings.enabled() || !MyAPI::hasAccessToken()) {
      self._lastPlan.clear();
      Future<void> clearing = LocalNotifier::apply({}, scope);
      co_await clearing;
      co_return;
    }
    // 4. Push registration in the app's language.
    Future<void> registering = PushRegistrar::registerForPush(PushRegistrar::currentLang());
    co_await registering;
    if (!scope.isCurrent()) co_return;

    // 5.-12. The account's facts.
    ActiveServiceList services;
    // The cache holds until refresh brings a new list or the account state is dropped, so repeated
    // runs do not fetch each time.
    if (self._cachedServices) {
      services = *self._cachedServices;
    } else {
      Task<ActiveServiceList> fetching = _fetchServices(scope);
      services = co_await fetching;
      if (!scope.isCurrent()) co_return;
    }
    // Takes the services gathered above, so an account with a service now counts as having had one
    // in this same plan.
    Task<bool> everReading = reminder_facts::everHadService(scope, !services.empty());
    const bool everHadService = co_await everReading;
    if (!scope.isCurrent()) co_return;
    Future<std::optional<ResolvedCheckout>> resolving = PendingCheckoutResolver::resolve(services, scope);
    const std::optional<ResolvedCheckout> checkout = co_await resolving;
    if (!scope.isCurrent()) co_return;
    Task<std::optional<time::WallTime>> dating = reminder_facts::registeredAt(scope, !services.empty());
    const std::optional<time::WallTime> registeredAt = co_await dating;
    if (!scope.isCurrent()) co_return;
    const bool trialAvailable = storeTrialAvailable();
    Future<void> historyLoading = VpnConnectionHistory::instance().load();
    co_await historyLoading;
    if (!scope.isCurrent()) co_return;
    std::optional<ReminderTime> lastConnectedAt;
    const VpnConnectionHistory& history = VpnConnectionHistory::instance();
    if (const std::optional<std::string> last = history.lastConnectedServiceId()) {
      // The last connection counts only if its service is still in the list. A service that has
      // gone, or a null entry, leaves lastConnectedAt unset.
      const bool ours = std::any_of(services.begin(), services.end(),
                                    [&](const ActiveServicePtr& s) { return s && s->id() == *last; });
      if (ours) {
        if (const std::optional<time::WallTime> at = history.lastConnectedAt()) lastConnectedAt = ReminderTime{*at};
      }
    }
    Task<std::vector<SuspendedReminderService>> suspending = reminder_facts::suspended(scope);
    const std::vector<SuspendedReminderService> suspended = co_await suspending;
    if (!scope.isCurrent()) co_return;
    Task<std::map<std::string, time::WallTime>> billing = reminder_facts::billingIssueSince(scope, services);
    const std::map<std::string, time::WallTime> billingSince = co_await billing;
    if (!scope.isCurrent()) co_return;

    // 13.-14. The plan, without what the server takes over.
    ReminderInput input{.now = wallNow(),
                        .settings = settings,
                        .translate = translate,
                        .registeredAt = registeredAt,
                        .services = reminderServices(services, billingSince),
                        .everHadService = everHadService,
                        .pendingCheckout = checkout ? std::optional(checkout->forPlanner()) : std::nullopt,
                        .storeTrialAvailable = trialAvailable,
                        .lastConnectedAt = lastConnectedAt,
                        .suspended = suspended};
    std::vector<PlannedNotification> plan = buildReminderPlan(input);
    // Categories the server sends itself are taken out here, before the permission step, so they
    // cannot cause the question on their own.
    if (const auto owned = ownedNames(PushRegistrar::serverOwnedCategories()); !owned.empty()) {
      std::erase_if(plan, [&](const PlannedNotification& p) { return reminderServerOwns(p, owned); });
    }

    // 15. The permission, asked once, when a reminder is near.
    Future<bool> askedReading = PushPermissionGate::wasAsked();
    const bool asked = co_await askedReading;
    if (!scope.isCurrent()) co_return;
    if (!plan.empty() && !asked) {
      // The test for a non-empty plan above is what allows the result to be dereferenced.
      const auto earliest = std::min_element(plan.begin(), plan.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
      // Strictly nearer than the horizon: an earliest reminder exactly kPermissionHorizon away
      // does not ask yet, and since nothing is marked a later run can.
      if (earliest->at < input.now + kPermissionHorizon) {
        // Marked before the question is shown, so a run that ends in between does not lead to a
        // second question.
        Future<void> marking = PushPermissionGate::markAsked();
        co_await marking;
        if (!scope.isCurrent()) co_return;
        Future<bool> saving =
            NotificationSettingsStore::save(settings.copyWith({.permissionRequested = true}), /*push=*/true, scope);
        co_await saving;
        if (!scope.isCurrent()) co_return;
        Future<NotificationPermission> requesting = LocalNotifier::requestPermission();
        const NotificationPermission permission = co_await requesting;
        if (!scope.isCurrent()) co_return;
        if (permission == NotificationPermission::granted) {
          // Push was registered earlier in this run, before the permission existed, so it is
          // registered again now that it is granted.
          Future<void> pushing = PushRegistrar::registerIfSignedIn();
          co_await pushing;
          if (!scope.isCurrent()) co_return;
        }
      }
    }

    // 16. The scheduled part replaces the account's reminders.
    std::vector<PlannedNotification> atOnce;
    std::vector<PlannedNotification> scheduled;
    // Splits the plan by moving its elements, so plan must not be read after this loop.
    for (PlannedNotification& p : plan) (p.serverKey == kShownAtOnceKey ? atOnce : scheduled).push_back(std::move(p));
    // Copied before the next statement moves the list away; the notices shown at once are not part
    // of the last plan.
    self._lastPlan = scheduled;
    Future<void> applying = LocalNotifier::apply(std::move(scheduled), scope);
    co_await applying;
    if (!scope.isCurrent()) co_return;

    // 17.-18. The suspended-now notices, once each.
    for (const PlannedNotification& p : atOnce) {
      // Showing a notice waits, so the account is compared before and after each one, and the rest
      // are dropped once it differs.
      if (!stillAccountOf(scope)) co_return;
      Future<void> showing = LocalNotifier::showNow(p.body, p.title, static_cast<int>(p.id), p.payload, std::nullopt,
                                                    requestScope);
      co_await showing;
      if (!stillAccountOf(scope)) co_return;
    }
    if (!atOnce.empty()) {
      std::vector<std::string> ids;
      // All suspended ids are written, not just the fresh ones, because the list is replaced. With
      // A announced and B new, writing B alone would make A fresh again.
      for (const SuspendedReminderService& s : suspended) ids.push_back(s.id);
      Task<> remembering = reminder_facts::rememberAnnounced(scope, std::move(ids));
      co_await remembering;
    }
  } catch (...) {
    // Errors end here: the run stops where it was, the failure is logged, and the next trigger
    // starts again from the first step.
    log::debug(kLogTag, "ReminderScheduler: refresh failed: " + async::messageOf(std::current_exception()));
  }
}

Future<void> ReminderScheduler::onCheckoutStarted(CheckoutBreadcrumb breadcrumb) {
  return _checkoutStarted(std::move(breadcrumb));
}

Future<void> ReminderScheduler::onCheckoutFinished() { return _checkoutFinished(); }

Future<void> ReminderScheduler::clearAccountState() { return _clearAccountState(); }

Task<> ReminderScheduler::_checkoutStarted(CheckoutBreadcrumb breadcrumb) {
  Future<void> reporting = Ga4AppInstance::reportIfSignedIn();
  co_await reporting;
  // Captured after the report has been awaited, so the breadcrumb goes to the account present at
  // that moment.
  const ReminderAccountScope scope = ReminderAccount::capture();
  Future<bool> saving = CheckoutBreadcrumbStore::save(std::move(breadcrumb), scope);
  co_await saving;
  if (scope.isCurrent()) refresh(scope).ignore();
}

Task<> ReminderScheduler::_checkoutFinished() {
  const ReminderAccountScope scope = ReminderAccount::capture();
  Future<void> clearing = CheckoutBreadcrumbStore::clear(scope);
  co_await clearing;
  // The refresh replans without the cleared breadcrumb, and is left out if the account changed
  // during the clearing.
  if (scope.isCurrent()) refresh(scope).ignore();
}

Task<> ReminderScheduler::_clearAccountState() {
  ReminderScheduler& self = instance();
  const ReminderAccountScope scope = ReminderAccount::capture();
  if (!scope.isCurrent()) co_return;
  // The memory is emptied before the first wait, so a run starting during the removals does not
  // pick up the old services.
  self._cachedServices.reset();
  self._lastPlan.clear();
  Task<> clearing = reminder_facts::clear(scope);
  co_await clearing;
  Future<void> forgetting = CheckoutBreadcrumbStore::clear(scope);
  co_await forgetting;
  // Comes after both removals, so the run it starts is planned from the cleared state.
  if (scope.isCurrent()) refresh(scope).ignore();
}

// No store sells on this platform, so no store offer can carry a trial.
bool ReminderScheduler::storeTrialAvailable() { return false; }

// Returns the fields to their idle state but leaves the listeners and _revisionSource, since the
// instance lives on; forgetting the source would make _listen add a second listener to it.
void ReminderScheduler::reset() {
  ReminderScheduler& self = instance();
  self._debounce.cancel();
  self._running = false;
  self._rerun = false;
  self._cachedServices.reset();
  self._lastPlan.clear();
}

}  // namespace korvel::app
