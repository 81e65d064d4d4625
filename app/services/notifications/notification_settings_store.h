#pragma once

// NotificationSettingsStore: the signed-in account's NotificationSettings in the
// preferences, as one JSON text under "notification_settings_owned_v1" that names its owner
// (the access token's owner claim): {"owner": "...", "settings": {...}}.
//
//   NotificationSettings s = co_await NotificationSettingsStore::load();          // the current account
//   bool ok = co_await NotificationSettingsStore::save(s.copyWith({.connection_alerts = false}),
//                                                      /*push=*/false);
//   auto handle = NotificationSettingsStore::revision().addScopedListener(reload);  // raised by every save
//
// load answers the defaults when nothing is stored, the text is unreadable, it belongs to
// another owner, nobody with an owner claim is signed in, or the scope is no longer current
// (tested after every wait). save stores the settings for the scope's owner and raises the
// revision on success; it answers false while signed out, for a scope no longer current, or
// when the preferences did not keep the text, in which case the value read before is put
// back so that the next load does not show what was not stored. Pushing the settings to the
// server has no call yet: with push, nothing is sent.

#include <optional>
#include <string_view>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/notifications/notification_settings.h"
#include "app/utils/revision_counter.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NotificationSettingsStore {
 public:
  static constexpr std::string_view kPreferenceKey = "notification_settings_owned_v1";

  // Without a scope: the current account's, captured now.
  static toolkit::async::Future<NotificationSettings> load(std::optional<AccountRequestScope> scope = std::nullopt);
  static toolkit::async::Future<bool> save(NotificationSettings settings, bool push = true,
                                           std::optional<AccountRequestScope> scope = std::nullopt);
  // A change counter; listeners reload the settings.
  static RevisionCounter& revision();
};

}  // namespace korvel::app
