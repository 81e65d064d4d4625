#pragma once

// NotificationSettingsStore: the signed-in account's NotificationSettings in the
// preferences, as one JSON text per account under "notifications.settings.v1" + ".owner." +
// the encoded owner (ReminderAccountScope::key) that names its owner (the access token's
// owner claim): {"owner": "...", "settings": {...}}. Every read and write passes the owned
// preferences queue (ReminderOwnedPreferences), one at a time.
//
//   NotificationSettings s = co_await NotificationSettingsStore::load();          // the current account
//   bool ok = co_await NotificationSettingsStore::save(s.copyWith({.connection_alerts = false}),
//                                                      /*push=*/false);
//   auto handle = NotificationSettingsStore::revision().addScopedListener(reload);  // raised by every save
//
// load answers the defaults when nothing is stored, the text is unreadable (a switch of the
// wrong type included), it belongs to
// another owner, nobody with an owner claim is signed in, or the scope is no longer current
// (tested after every wait). save stores the settings for the scope's owner and raises the
// revision on success; it answers false while signed out, for a scope no longer current, or
// when the preferences did not keep the text, in which case the value read before is put
// back so that the next load does not show what was not stored. A save with push, while an
// access token is present, also sends the server form to the backend (saveNotificationPrefs
// for the scope's revision) without waiting for its answer.
//
//   NotificationSettings s = co_await NotificationSettingsStore::syncFromServer(s, scope);
//
// syncFromServer takes in the backend's copy (mergeServerJson) and stores the merged
// settings, without pushing them back, when they differ; a save pushed less than 20 s ago
// for the same owner wins without asking the backend. Signed out, for a stale scope or when
// the backend answers nothing, it answers the given settings; a backend switch of the wrong
// type throws NotificationSettingsFormatError and changes nothing.

#include <optional>
#include <string_view>

#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/notifications/settings/notification_settings.h"
#include "app/utils/revision_counter.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NotificationSettingsStore {
 public:
  static constexpr std::string_view kPreferenceKey = "notifications.settings.v1";

  // Without a scope: the current account's, captured now.
  static toolkit::async::Future<NotificationSettings> load(std::optional<ReminderAccountScope> scope = std::nullopt);
  static toolkit::async::Future<bool> save(NotificationSettings settings, bool push = true,
                                           std::optional<ReminderAccountScope> scope = std::nullopt);
  static toolkit::async::Future<NotificationSettings> syncFromServer(NotificationSettings settings,
                                                                    ReminderAccountScope scope);
  // A change counter; listeners reload the settings.
  static RevisionCounter& revision();
  // How long a pushed save wins over the backend's copy.
  static constexpr time::Duration kPushedSaveWins = std::chrono::seconds(20);
  // Forgets the last pushed save (tests, a new world).
  static void reset();
};

}  // namespace korvel::app
