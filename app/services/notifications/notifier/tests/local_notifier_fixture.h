#pragma once

// The notifier's tests: a notification centre in memory (SimLocalNotifications) on virtual
// time, preferences in memory, an account to sign in and out of, and the taps the
// application's callback received ("payload#id").

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/notifications/blocked/custody/blocked_os_ledger.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"

namespace korvel::app::testing {

class LocalNotifierFixture : public AppLoopTest {
 protected:
  LocalNotifierFixture() {
    Preferences::setStorage(storage);
    LocalNotifier::reset();
    BlockedOsLedger::reset();
    LocalNotifier::configure(sim);
    ReminderLog::items();  // its account listener comes before the notifier's
  }
  ~LocalNotifierFixture() override {
    if (MyAPI::accessToken) signOut();
    executor.runUntilIdle();
    LocalNotifier::reset();
    BlockedOsLedger::reset();
  }

  static void signIn(const std::string& owner) {
    MyAPI::accessToken = accessTokenOf(owner);
    MyAPI::accountRevision().raise();
  }
  static void signOut() {
    MyAPI::accessToken.reset();
    MyAPI::accountRevision().raise();
  }

  void initNotifier(LocalNotifier::TapReady ready = nullptr) {
    await(LocalNotifier::init(
        [this](std::string payload, std::optional<int> id) {
          tapped.push_back(payload + "#" + (id ? std::to_string(*id) : std::string("none")));
        },
        std::move(ready)));
  }

  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }

  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
  std::shared_ptr<plugins::SimLocalNotifications> sim = std::make_shared<plugins::SimLocalNotifications>(executor);
  std::vector<std::string> tapped;
};

}  // namespace korvel::app::testing
