/*
 * Loads, saves and syncs the stored settings record in coroutines, each bound to one account scope
 * that is tested again after waits, because the account can change while a coroutine is suspended.
 * A pushed save leaves its owner and time in one process-wide slot. The sync reads that slot so
 * that a fresh local change is not overwritten by the server's answer. What the sync merges is
 * stored through the same save path with push off, so it is not sent back.
 */
#include "app/services/notifications/notification_settings_store.h"

#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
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

const std::string kKey(NotificationSettingsStore::kPreferenceKey);

// The last save that was pushed to the backend: its owner and when (the executor's clock).
struct PushedSave {
  std::string owner;
  time::MonoTime at;
};

// One slot for the whole process, not one per owner: a pushed save by a second account replaces
// the first account's entry.
std::optional<PushedSave>& lastPushedSave() {
  static std::optional<PushedSave> pushed;
  return pushed;
}

// The save time and the age test in syncTask must both come from here, since times from different
// clocks cannot be subtracted.
time::MonoTime monotonicNow() {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor ? executor->now() : time::SystemClock::instance().now();
}

AccountRequestScope scopeOrCurrent(std::optional<AccountRequestScope> scope) {
  return scope ? std::move(*scope) : captureAccountRequestScope(MyApiAccountClient::instance());
}

// A scope that can still own settings: current, with an owner claim.
bool owning(const AccountRequestScope& scope) { return !scope.owner().empty() && scope.isCurrent(); }

// A record naming another owner counts as absent but is left in place. If the owner matches and
// "settings" is present but not an object, the answer is the defaults rather than nullopt.
std::optional<NotificationSettings> storedFor(const Preferences& prefs, const std::string& owner) {
  const std::optional<std::string> text = prefs.getString(kKey);
  if (!text) return std::nullopt;
  const json::Result<json::Json> parsed = json::parse(*text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Json& record = parsed.value();
  const auto who = record.find("owner");
  if (who == record.end() || !who->is_string() || who->get<std::string>() != owner) return std::nullopt;
  const auto settings = record.find("settings");
  if (settings == record.end()) return std::nullopt;
  return NotificationSettings::fromJson(*settings);
}

Task<NotificationSettings> loadTask(AccountRequestScope scope) {
  if (!owning(scope)) co_return NotificationSettings();
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    // The wait for the preferences may have outlived the account, so the scope is tested again
    // before its owner is used as the key to the record.
    if (!owning(scope)) co_return NotificationSettings();
    co_return storedFor(*prefs, scope.owner()).value_or(NotificationSettings());
  } catch (...) {
    co_return NotificationSettings();
  }
}

Task<bool> saveTask(NotificationSettings settings, bool push, AccountRequestScope scope) {
  if (!owning(scope)) co_return false;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (!owning(scope)) co_return false;
    // Must be read before setString, or there would be nothing to restore when the write is not
    // kept.
    const std::optional<std::string> before = prefs->getString(kKey);
    const json::Json record{{"owner", scope.owner()}, {"settings", settings.toJson()}};
    const bool kept = co_await prefs->setString(kKey, record.dump());
    if (!kept) {
      // The preferences keep a value they could not store; put back what was there.
      if (before) {
        prefs->setString(kKey, *before).ignore();
      } else {
        prefs->remove(kKey).ignore();
      }
      co_return false;
    }
    // The text is already stored at this point. It names the old owner, so storedFor ignores it
    // for a different one; the caller gets false and no listener is raised.
    if (!scope.isCurrent()) co_return false;
    // Recorded before the revision is raised, so a sync started by a listener already finds this
    // save. A save without push leaves the slot alone.
    if (push) lastPushedSave() = PushedSave{scope.owner(), monotonicNow()};
    NotificationSettingsStore::revision().raise();
    if (push && MyAPI::accessToken) {
      // The backend's copy follows; its answer changes nothing here.
      saveNotificationPrefs(settings.toServerJson(), scope.expectedAccountRevision()).ignore();
    }
    co_return true;
  } catch (...) {
    co_return false;
  }
}

Task<NotificationSettings> syncTask(NotificationSettings settings, AccountRequestScope scope) {
  if (!owning(scope) || !MyAPI::accessToken) co_return settings;
  const std::optional<PushedSave>& pushed = lastPushedSave();
  // The local save wins only for its own owner and only while younger than the window; at exactly
  // kPushedSaveWins the server is asked again.
  if (pushed && pushed->owner == scope.owner() &&
      monotonicNow() - pushed->at < NotificationSettingsStore::kPushedSaveWins) {
    co_return settings;
  }
  Task<std::optional<json::Json>> fetching = getNotificationPrefs(scope.expectedAccountRevision());
  const std::optional<json::Json> server = co_await fetching;
  if (!server || !scope.isCurrent()) co_return settings;
  const NotificationSettings merged = settings.mergeServerJson(*server);
  // With nothing changed there is no write and no raised revision, so a listener that syncs on
  // each revision does not keep triggering itself.
  if (merged == settings) co_return settings;
  Task<bool> saving = saveTask(merged, false, scope);
  (void)co_await saving;
  // The merged settings are returned even when storing them failed. If the account changed during
  // the save, the caller gets its own input back.
  co_return scope.isCurrent() ? merged : settings;
}

}  // namespace

Future<NotificationSettings> NotificationSettingsStore::load(std::optional<AccountRequestScope> scope) {
  return loadTask(scopeOrCurrent(std::move(scope)));
}

Future<bool> NotificationSettingsStore::save(NotificationSettings settings, bool push,
                                             std::optional<AccountRequestScope> scope) {
  return saveTask(settings, push, scopeOrCurrent(std::move(scope)));
}

Future<NotificationSettings> NotificationSettingsStore::syncFromServer(NotificationSettings settings,
                                                                      AccountRequestScope scope) {
  return syncTask(std::move(settings), std::move(scope));
}

// Drops only the pushed-save slot, so the next sync asks the server; the stored record stays.
void NotificationSettingsStore::reset() { lastPushedSave().reset(); }

RevisionCounter& NotificationSettingsStore::revision() {
  static auto* counter = new RevisionCounter;  // never freed: listeners may outlive static destruction
  return *counter;
}

}  // namespace korvel::app
