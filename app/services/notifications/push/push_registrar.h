#pragma once

// PushRegistrar: registration of a push token for the signed-in account. This platform has
// no push service: no token is ever requested, stored or sent, and the categories the server
// takes over from local reminders stay empty. Callers use it unconditionally, as on every
// platform; the account watch (installed by the first registration or unregistration)
// forgets whatever a registration remembered when the account changes.
//
//   co_await PushRegistrar::registerIfSignedIn();     // after sign-in, at start
//   co_await PushRegistrar::unregister();             // at sign-out
//   if (PushRegistrar::serverOwnedCategories().contains(category)) dropReminder();

#include <optional>
#include <set>
#include <string>

#include "app/services/notifications/settings/notification_settings.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PushRegistrar {
 public:
  // False on this platform (the token source is created first).
  static bool supported();
  // Registers in the app's language when an access token is present; otherwise completes
  // at once.
  static toolkit::async::Future<void> registerIfSignedIn();
  // Registers this device's token for the signed-in account in `lang`; completes at once.
  static toolkit::async::Future<void> registerForPush(std::string lang);
  // Forgets the remembered token; completes at once, nothing is sent.
  static toolkit::async::Future<void> unregister();
  // The push token a sign-in approval request may carry: none.
  static std::optional<std::string> currentToken();
  // The app's language when it is "en", "ru" or "zh", else "en".
  static std::string currentLang();
  // The reminder categories the server owns for the current account; empty here.
  static std::set<ReminderCategory> serverOwnedCategories();

  // ---- tests ----
  static bool accountWatchInstalled();
  // Forgets the state and the watch (the revision's listener stays, doing nothing).
  static void reset();
};

}  // namespace korvel::app
