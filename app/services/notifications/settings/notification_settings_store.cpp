/*
 * Loads, saves and reconciles one account's notification settings in coroutines whose storage work
 * runs through the owned preferences queue. The scope taken at the start travels through each task
 * and is tested again after its waits, so an account change in between gives the defaults, false
 * or the given settings. A successful save raises the revision, and a pushed one also leaves a
 * process-wide mark that syncFromServer consults before asking the backend. The load and save
 * tasks turn exceptions into their fallback answers, while the sync task lets a format error from
 * the merge reach its caller.
 */
#include "app/services/notifications/settings/notification_settings_store.h"

#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/notifications/scope/reminder_owned_preferences.h"
#include "app/services/notifications/server_calls/notification_prefs_calls.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The last save that was pushed to the backend: its owner and when (the executor's clock).
struct PushedSave {
  std::string owner;
  time::MonoTime at;
};

// One slot for the whole process, not one per owner: a pushed save for acc-2 replaces the mark of
// acc-1, whose next sync then asks the backend.
std::optional<PushedSave>& lastPushedSave() {
  static std::optional<PushedSave> pushed;
  return pushed;
}

// The mark is set and compared through this one function, so both times come from the same clock
// while the same executor is current.
time::MonoTime monotonicNow() {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor ? executor->now() : time::SystemClock::instance().now();
}

// Runs before the task is created, so the work belongs to the account signed in at the call, not
// at some later resumption.
ReminderAccountScope scopeOrCurrent(std::optional<ReminderAccountScope> scope) {
  return scope ? std::move(*scope) : ReminderAccount::capture();
}

std::string keyFor(const ReminderAccountScope& scope) {
  return scope.key(NotificationSettingsStore::kPreferenceKey);
}

// The stored record when it names this owner; none when it is absent or names another.
// Throws for a record that does not read (a switch of the wrong type).
std::optional<NotificationSettings> storedFor(const Preferences& prefs, const ReminderAccountScope& scope) {
  const std::optional<std::string> text = prefs.getString(keyFor(scope));
  if (!text || text->empty()) return std::nullopt;
  const json::Result<json::Json> parsed = json::parse(*text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Json& record = parsed.value();
  const auto who = record.find("owner");
  // The key already depends on the owner, yet the record must name it as well: one for acc-2 found
  // under the key of acc-1 reads as absent.
  if (who == record.end() || !who->is_string() || who->get<std::string>() != scope.owner()) return std::nullopt;
  const auto settings = record.find("settings");
  if (settings == record.end() || !settings->is_object()) return std::nullopt;
  return NotificationSettings::fromJson(*settings);
}

Future<std::optional<NotificationSettings>> readStored(ReminderAccountScope scope, std::shared_ptr<Preferences> prefs) {
  return toolkit::async::makeReadyFuture(storedFor(*prefs, scope));
}

Task<bool> writeRecord(ReminderAccountScope scope, NotificationSettings settings, std::shared_ptr<Preferences> prefs) {
  const std::string key = keyFor(scope);
  // Has to be read before setString, because afterwards the preferences show the new text even if
  // storing it failed.
  const std::optional<std::string> before = prefs->getString(key);
  const json::Json record{{"owner", scope.owner()}, {"settings", settings.toJson()}};
  Future<bool> writing = prefs->setString(key, record.dump());
  const bool kept = co_await writing;
  if (!kept) {
    // The preferences keep a value they could not store; put back what was there.
    if (before) {
      // Not waited for: the answer is false whether or not putting the old text back succeeds.
      prefs->setString(key, *before).ignore();
    } else {
      prefs->remove(key).ignore();
    }
  }
  co_return kept;
}

Task<NotificationSettings> loadTask(ReminderAccountScope scope) {
  try {
    Future<std::optional<std::optional<NotificationSettings>>> reading =
        ReminderOwnedPreferences::run<std::optional<NotificationSettings>>(
            scope, [scope](std::shared_ptr<Preferences> prefs) { return readStored(scope, std::move(prefs)); });
    const std::optional<std::optional<NotificationSettings>> stored = co_await reading;
    // The outer optional comes from the queue's run, the inner one from readStored when no usable
    // record exists; either being empty leads to the defaults.
    if (!stored || !*stored || !scope.isCurrent()) co_return NotificationSettings();
    co_return **stored;
  } catch (...) {
    co_return NotificationSettings();
  }
}

Task<bool> saveTask(NotificationSettings settings, bool push, ReminderAccountScope scope) {
  try {
    Future<std::optional<bool>> writing = ReminderOwnedPreferences::run<bool>(
        scope, [scope, settings](std::shared_ptr<Preferences> prefs) -> Future<bool> {
          // Tested when the queued work gets its turn, since the account may have changed while
          // earlier work ran.
          if (!scope.mayStore()) return toolkit::async::makeReadyFuture(false);
          return writeRecord(scope, settings, std::move(prefs));
        });
    const std::optional<bool> kept = co_await writing;
    if (!kept.value_or(false) || !scope.isCurrent()) co_return false;
    // Marked before the revision is raised, so that a listener starting a sync at once already
    // finds this save.
    if (push) lastPushedSave() = PushedSave{scope.owner(), monotonicNow()};
    NotificationSettingsStore::revision().raise();
    // Raising the revision can run listeners, so the scope is tested again before anything is sent
    // under it. The record is already stored at this point, even when the answer is false.
    if (!scope.isCurrent()) co_return false;
    if (push && MyAPI::accessToken) {
      // The backend's copy follows; its answer changes nothing here.
      saveNotificationPrefs(settings.toServerJson(), scope.accountRevision()).ignore();
    }
    co_return true;
  } catch (...) {
    co_return false;
  }
}

Task<NotificationSettings> syncTask(NotificationSettings settings, ReminderAccountScope scope) {
  if (!scope.mayStore() || !MyAPI::accessToken) co_return settings;
  const std::optional<PushedSave>& pushed = lastPushedSave();
  // With a save pushed at 100 s, a sync at 119 s keeps the given settings and one at 120 s asks
  // the backend.
  if (pushed && pushed->owner == scope.owner() &&
      monotonicNow() - pushed->at < NotificationSettingsStore::kPushedSaveWins) {
    co_return settings;
  }
  Task<std::optional<json::Json>> fetching = getNotificationPrefs(scope.accountRevision());
  const std::optional<json::Json> server = co_await fetching;
  if (!server || !scope.isCurrent()) co_return settings;
  const NotificationSettings merged = settings.mergeServerJson(*server);
  if (merged == settings) co_return settings;
  // Saved without push: otherwise the backend would be sent its own values and the mark would hold
  // off the next sync.
  Task<bool> saving = saveTask(merged, false, scope);
  (void)co_await saving;
  // The result of the save is not used, so the merged settings are answered even if the
  // preferences refused them.
  co_return scope.isCurrent() ? merged : settings;
}

}  // namespace

Future<NotificationSettings> NotificationSettingsStore::load(std::optional<ReminderAccountScope> scope) {
  return loadTask(scopeOrCurrent(std::move(scope)));
}

Future<bool> NotificationSettingsStore::save(NotificationSettings settings, bool push,
                                             std::optional<ReminderAccountScope> scope) {
  return saveTask(settings, push, scopeOrCurrent(std::move(scope)));
}

Future<NotificationSettings> NotificationSettingsStore::syncFromServer(NotificationSettings settings,
                                                                      ReminderAccountScope scope) {
  return syncTask(std::move(settings), std::move(scope));
}

void NotificationSettingsStore::reset() { lastPushedSave().reset(); }

RevisionCounter& NotificationSettingsStore::revision() {
  static auto* counter = new RevisionCounter;  // never freed: listeners may outlive static destruction
  return *counter;
}

}  // namespace korvel::app
