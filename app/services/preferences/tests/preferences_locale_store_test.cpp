// The language choice kept under the preference "locale" across a restart of the facility.

#include "app/services/preferences/preferences_locale_store.h"

#include <gtest/gtest.h>

#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

class PreferencesLocaleStoreTest : public testing::AppLoopTest {
 protected:
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(PreferencesLocaleStoreTest, TheChoiceIsKeptUnderLocaleAndReadAfterALoad) {
  auto storage = std::make_shared<MemoryPreferencesStorage>();
  Preferences::setStorage(storage);
  PreferencesLocaleStore store;
  EXPECT_EQ(store.read(), std::nullopt) << "the preferences are not loaded yet";
  std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  EXPECT_EQ(store.read(), std::nullopt) << "never chosen";

  store.write("pt_BR");
  executor.runUntilIdle();
  EXPECT_EQ(prefs->getString("locale"), "pt_BR");

  // A new process: the same storage loaded again.
  Preferences::setStorage(storage);
  await(Preferences::getInstance());
  EXPECT_EQ(PreferencesLocaleStore().read(), "pt_BR");
}

}  // namespace
}  // namespace korvel::app
