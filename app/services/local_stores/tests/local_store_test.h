#pragma once

// A fixture for the local stores: the app loop on virtual time, the stores' context on the
// same clock (UTC+02:00, account key settable), and preferences over a storage whose
// writes can be refused or made to fail.

#include <optional>
#include <string>

#include "app/services/local_stores/local_store_context.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/scripted_preferences_storage.h"

namespace korvel::app::testing {

class LocalStoreTest : public AppLoopTest {
 protected:
  LocalStoreTest() {
    Preferences::setStorage(storage);
    LocalStoreContext::set({.clock = &clock,
                            .localUtcOffset = [] { return std::chrono::minutes(120); },
                            .accountKey = [this] { return accountKey; },
                            .accountRevision = nullptr});
  }
  ~LocalStoreTest() override { LocalStoreContext::reset(); }

  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  void settleVoid(toolkit::async::Future<void> f) { settle(std::move(f)).value(); }

  std::shared_ptr<ScriptedPreferencesStorage> storage = std::make_shared<ScriptedPreferencesStorage>();
  std::optional<std::string> accountKey;
};

}  // namespace korvel::app::testing
