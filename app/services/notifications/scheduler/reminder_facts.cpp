/*
 * Keeps a small memory per account in preferences and joins it with fresh answers from the account
 * and suspended-service requests, so a flag or time noted in one run is found again in the next.
 * Storage goes through ReminderOwnedPreferences under keys made by scope.key. A failed request
 * becomes none or an empty list, while preference errors are not caught here. The functions share
 * no state but the stored keys: suspended reads the announced ids, and its caller writes them back
 * with rememberAnnounced once the notices are out.
 */
#include "app/services/notifications/scheduler/reminder_facts.h"

#include <set>
#include <utility>

#include "app/services/account_info/get_account_info.h"
#include "app/services/active_services/get_suspended_services.h"
#include "app/services/notifications/scope/reminder_owned_preferences.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/preferences/preferences.h"
#include "lib/time/iso8601.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app::reminder_facts {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using PrefsPtr = std::shared_ptr<Preferences>;

namespace {

// Follows the clock of the running executor, so stored times agree with the timers of that loop;
// the system clock serves only where no executor runs.
time::WallTime wallNow() {
  const async::Executor* executor = async::Executor::current();
  return executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

// An unreadable text gives none just like an absent one, so callers replace a damaged stored time
// as if it had never been written.
std::optional<time::WallTime> parseTime(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::optional<time::MicroTime> micro = time::parseIso8601(*text);
  if (!micro) return std::nullopt;
  return time::toWallTime(*micro);
}

std::string isoUtc(time::WallTime t) { return time::formatIso8601(t); }

// Two layers of optional come back: the outer is none when the scope's access did not run, the
// inner when the key holds no value. Both are flattened to one none, so callers cannot tell them
// apart.
Future<std::optional<std::string>> readString(const ReminderAccountScope& scope, std::string_view base) {
  return ReminderOwnedPreferences::run<std::optional<std::string>>(
             scope, [key = scope.key(base)](PrefsPtr prefs) { return async::makeReadyFuture(prefs->getString(key)); })
      .then([](const std::optional<std::optional<std::string>>& v) { return v ? *v : std::nullopt; });
}

Future<std::optional<std::vector<std::string>>> readList(const ReminderAccountScope& scope, std::string_view base) {
  return ReminderOwnedPreferences::run<std::optional<std::vector<std::string>>>(
             scope, [key = scope.key(base)](PrefsPtr prefs) { return async::makeReadyFuture(prefs->getStringList(key)); })
      .then([](const std::optional<std::optional<std::vector<std::string>>>& v) {
        return v ? *v : std::optional<std::vector<std::string>>();
      });
}

// The key and value are moved into the callback because it may run after this function has
// returned, when the caller's string_view could be gone.
Future<std::optional<bool>> writeString(const ReminderAccountScope& scope, std::string_view base, std::string value) {
  return ReminderOwnedPreferences::run<bool>(scope, [key = scope.key(base), value = std::move(value)](PrefsPtr prefs) {
    return prefs->setString(key, value);
  });
}

Future<std::optional<bool>> writeList(const ReminderAccountScope& scope, std::string_view base,
                                      std::vector<std::string> value) {
  return ReminderOwnedPreferences::run<bool>(scope, [key = scope.key(base), value = std::move(value)](PrefsPtr prefs) {
    return prefs->setStringList(key, value);
  });
}

Future<std::optional<bool>> removeKey(const ReminderAccountScope& scope, std::string_view base) {
  return ReminderOwnedPreferences::run<bool>(scope,
                                             [key = scope.key(base)](PrefsPtr prefs) { return prefs->remove(key); });
}

// The account's creation time from the account info, within its bound; none on anything else.
Task<std::optional<time::WallTime>> fetchCreatedAt(ReminderAccountScope scope) {
  // A timeout, an exception, a failed answer and a missing date all end as none, so registeredAt
  // can go on to its next source instead of failing the run.
  try {
    Future<DataOrFailure<AccountInfo>> fetching =
        async::timeout(getAccountInfo({.isCurrent = [scope] { return scope.isCurrent(); }}).future(), kAccountInfoBound);
    DataOrFailure<AccountInfo> info = co_await fetching;
    if (!info.isSuccess() || !info.data() || !info.data()->createdAt()) co_return std::nullopt;
    co_return time::toWallTime(*info.data()->createdAt());
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace

std::map<std::string, time::WallTime> parseBillingIssueSince(const std::vector<std::string>& entries) {
  std::map<std::string, time::WallTime> since;
  for (const std::string& entry : entries) {
    const std::size_t bar = entry.find('|');
    // Exactly one bar is required: "17|<time>" gives id "17", while "17" and "a|b|<time>" are
    // skipped.
    if (bar == std::string::npos || entry.find('|', bar + 1) != std::string::npos) continue;
    // An entry with an unreadable time is dropped alone and the rest still count; for a repeated
    // id the later entry wins.
    if (std::optional<time::WallTime> at = parseTime(entry.substr(bar + 1))) since[entry.substr(0, bar)] = *at;
  }
  return since;
}

// The write is awaited before the read, so a first service already answers true. The flag is never
// set to false here, so it stays true after the services are gone, until clear removes it.
Task<bool> everHadService(ReminderAccountScope scope, bool hasServices) {
  if (hasServices) {
    Future<std::optional<bool>> writing = ReminderOwnedPreferences::run<bool>(
        scope, [key = scope.key(kEverHadService)](PrefsPtr prefs) { return prefs->setBool(key, true); });
    co_await writing;
  }
  Future<std::optional<std::optional<bool>>> reading = ReminderOwnedPreferences::run<std::optional<bool>>(
      scope, [key = scope.key(kEverHadService)](PrefsPtr prefs) { return async::makeReadyFuture(prefs->getBool(key)); });
  const std::optional<std::optional<bool>> stored = co_await reading;
  // An access that did not run and a key never written both count as false.
  co_return stored && stored->value_or(false);
}

Task<std::optional<time::WallTime>> registeredAt(ReminderAccountScope scope, bool hasServices) {
  Future<std::optional<std::string>> reading = readString(scope, kAccountCreatedAt);
  std::optional<time::WallTime> created = parseTime(co_await reading);
  if (!created) {
    Task<std::optional<time::WallTime>> fetching = fetchCreatedAt(scope);
    created = co_await fetching;
    // The request may have outlasted the account, and a date fetched for the old one must be
    // neither stored nor returned.
    if (!scope.isCurrent()) co_return std::nullopt;
    if (created) {
      Future<std::optional<bool>> writing = writeString(scope, kAccountCreatedAt, isoUtc(*created));
      co_await writing;
    }
  }
  if (created) co_return created;
  // The first-seen time stands for an account without services only, so with services an unknown
  // creation time stays unknown and nothing is written.
  if (hasServices) co_return std::nullopt;
  Future<std::optional<std::string>> seenReading = readString(scope, kFirstSeenNoService);
  // The first sighting is kept, not renewed: if it was stored on Monday, a run on Thursday still
  // answers Monday. A creation time fetched later takes precedence over it.
  if (std::optional<time::WallTime> seen = parseTime(co_await seenReading)) co_return seen;
  const time::WallTime now = wallNow();
  Future<std::optional<bool>> writing = writeString(scope, kFirstSeenNoService, isoUtc(now));
  co_await writing;
  co_return now;
}

Task<std::map<std::string, time::WallTime>> billingIssueSince(ReminderAccountScope scope, ActiveServiceList services) {
  Future<std::optional<std::vector<std::string>>> reading = readList(scope, kBillingIssueSince);
  const std::optional<std::vector<std::string>> entries = co_await reading;
  const std::map<std::string, time::WallTime> stored =
      entries ? parseBillingIssueSince(*entries) : std::map<std::string, time::WallTime>{};
  // Built anew from the current services, so an issue that is resolved loses its entry and would
  // start from now if it came back.
  std::map<std::string, time::WallTime> since;
  const time::WallTime now = wallNow();
  for (const ActiveServicePtr& service : services) {
    if (!service || service->billingIssue().empty()) continue;
    const auto found = stored.find(service->id());
    // A known issue keeps its stored time. With "A" stored since Monday and "A" and "B" failing
    // today, A stays at Monday and B gets now.
    since[service->id()] = found != stored.end() ? found->second : now;
  }
  // Checked after the read and before the rewrite, since the scope may have ended while waiting.
  if (!scope.mayStore()) co_return std::map<std::string, time::WallTime>{};
  if (since.empty()) {
    Future<std::optional<bool>> removing = removeKey(scope, kBillingIssueSince);
    co_await removing;
  } else {
    std::vector<std::string> entries;
    // This format must stay in step with parseBillingIssueSince, which splits at the single bar.
    for (const auto& [id, at] : since) entries.push_back(id + "|" + isoUtc(at));
    Future<std::optional<bool>> writing = writeList(scope, kBillingIssueSince, std::move(entries));
    co_await writing;
  }
  co_return since;
}

Task<std::vector<SuspendedReminderService>> suspended(ReminderAccountScope scope) {
  std::optional<std::vector<SuspendedService>> fetched;
  try {
    Task<std::optional<std::vector<SuspendedService>>> fetching =
        getSuspendedServices({.isCurrent = [scope] { return scope.isCurrent(); }});
    fetched = co_await fetching;
  } catch (...) {
    // None means the request failed, which must stay distinct from an empty list, because only the
    // latter may erase the announced ids.
    fetched.reset();
  }
  if (!fetched || !scope.isCurrent()) co_return std::vector<SuspendedReminderService>{};
  // With nothing suspended any more, the ids are forgotten, so a service suspended again later
  // counts as fresh and is announced again.
  if (fetched->empty()) {
    Future<std::optional<bool>> removing = removeKey(scope, kSuspendedAnnounced);
    co_await removing;
  }
  Future<std::optional<std::vector<std::string>>> reading = readList(scope, kSuspendedAnnounced);
  const std::optional<std::vector<std::string>> announcedList = co_await reading;
  const std::set<std::string> announced = announcedList ? std::set<std::string>(announcedList->begin(), announcedList->end())
                                                        : std::set<std::string>();
  std::vector<SuspendedReminderService> result;
  for (const SuspendedService& s : *fetched) {
    SuspendedReminderService r;
    r.id = s.id();
    r.name = !s.locationName().empty() ? s.locationName() : !s.label().empty() ? s.label() : s.id();
    if (s.restoreUntil()) {
      if (std::optional<time::WallTime> at = time::toWallTime(*s.restoreUntil())) r.restoreUntil = ReminderTime{*at, true};
    }
    // The currency is added only to a price that exists: "5.00" and "EUR" give "5.00 EUR", and a
    // currency alone leaves the price unset.
    if (!s.price().empty()) r.price = s.currency().empty() ? s.price() : s.price() + " " + s.currency();
    r.fresh = !announced.contains(s.id());
    result.push_back(std::move(r));
  }
  co_return result;
}

// Replaces the stored list instead of adding to it, so ids must also hold the services announced
// earlier that are still suspended.
Task<> rememberAnnounced(ReminderAccountScope scope, std::vector<std::string> ids) {
  Future<std::optional<bool>> writing = writeList(scope, kSuspendedAnnounced, std::move(ids));
  co_await writing;
}

Task<> clear(ReminderAccountScope scope) {
  for (std::string_view base : {kFirstSeenNoService, kEverHadService, kSuspendedAnnounced, kBillingIssueSince,
                                kAccountCreatedAt, NotificationSettingsStore::kPreferenceKey}) {
    // Tested again before each key, because each removal waits and the account may change in
    // between.
    if (scope.owner().empty() || !scope.isCurrent()) co_return;
    Future<std::optional<bool>> removing = removeKey(scope, base);
    co_await removing;
  }
}

}  // namespace korvel::app::reminder_facts
