#pragma once

// The account's notification preferences on the backend, shared by every device of the
// account: "/account/notification-settings", GET to read and PUT to write the server form
// of the notification settings. Both calls are bound to the account revision the caller
// captured (a call for an account replaced meanwhile sends nothing), refresh the token at
// most once after a 401 and repeat once, and answer plainly: nothing is shown or recorded,
// and the settings keep working from their local copy when the backend cannot be reached.
//
//   std::optional<json::Json> prefs = co_await getNotificationPrefs(revision);   // the "data" object
//   bool stored = co_await saveNotificationPrefs(settings.toServerJson(), revision);

#include <cstddef>
#include <optional>

#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::size_t kNotificationPrefsBytes = 64 * 1024;

// The "data" object of a 200 answer whose "status" is "success"; none otherwise.
toolkit::async::Task<std::optional<json::Json>> getNotificationPrefs(int accountRevision);
// True for a 200 answer whose "status" is "success"; false otherwise (204 included).
toolkit::async::Task<bool> saveNotificationPrefs(json::Json prefs, int accountRevision);

}  // namespace korvel::app
