#include "app/services/connection/kill_switch_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

// Memory storage whose reads or writes fail, or whose writes are refused.
class FlakyStorage final : public PreferencesStorage {
 public:
  bool readsFail = false;
  bool writesFail = false;
  bool writesRefused = false;

  toolkit::async::Future<json::Json> getAll() override {
    if (readsFail) return toolkit::async::makeFailedFuture<json::Json>(std::make_exception_ptr(std::runtime_error("unreadable")));
    return memory.getAll();
  }
  toolkit::async::Future<bool> setValue(std::string key, json::Json value) override {
    if (writesFail) return toolkit::async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("disk full")));
    if (writesRefused) return toolkit::async::makeReadyFuture(false);
    return memory.setValue(std::move(key), std::move(value));
  }
  toolkit::async::Future<bool> remove(std::string key) override { return memory.remove(std::move(key)); }
  toolkit::async::Future<bool> clear() override { return memory.clear(); }

  MemoryPreferencesStorage memory;
};

class KillSwitchSettingsTest : public testing::AppLoopTest {
 protected:
  KillSwitchSettingsTest() { Preferences::setStorage(storage); }

  std::shared_ptr<FlakyStorage> storage = std::make_shared<FlakyStorage>();
};

TEST_F(KillSwitchSettingsTest, OffUntilStoredOnAndStoredUnderItsKey) {
  EXPECT_FALSE(await(KillSwitchSettings::isEnabled()));
  EXPECT_TRUE(await(KillSwitchSettings::setEnabled(true)));
  EXPECT_TRUE(await(KillSwitchSettings::isEnabled()));
  const json::Json stored = await(storage->memory.getAll());
  EXPECT_EQ(stored.value(std::string(Preferences::kKeyPrefix) + "kill_switch_enabled", json::Json()), true);
  EXPECT_TRUE(await(KillSwitchSettings::setEnabled(false)));
  EXPECT_FALSE(await(KillSwitchSettings::isEnabled()));
}

TEST_F(KillSwitchSettingsTest, AWriteThatFailsOrIsRefusedIsNotStored) {
  storage->writesRefused = true;
  EXPECT_FALSE(await(KillSwitchSettings::setEnabled(true)));
  EXPECT_FALSE(logs.containsFragment("KillSwitchSettings")) << "a refusal is no error";
  EXPECT_FALSE(await(KillSwitchSettings::isEnabled())) << "this run reads what was stored, not what was refused";

  storage->writesRefused = false;
  storage->writesFail = true;
  EXPECT_FALSE(await(KillSwitchSettings::setEnabled(true)));
  EXPECT_TRUE(logs.containsFragment("KillSwitchSettings.setEnabled prefs error: ")) << ::testing::PrintToString(logs.formatted());
  EXPECT_FALSE(await(KillSwitchSettings::isEnabled()));
  EXPECT_TRUE(unhandled.empty());

  // A refused change of a stored value leaves the stored value.
  storage->writesFail = false;
  ASSERT_TRUE(await(KillSwitchSettings::setEnabled(true)));
  storage->writesRefused = true;
  EXPECT_FALSE(await(KillSwitchSettings::setEnabled(false)));
  EXPECT_TRUE(await(KillSwitchSettings::isEnabled()));
}

TEST_F(KillSwitchSettingsTest, AReadThatFailsCountsAsOff) {
  storage->readsFail = true;
  EXPECT_FALSE(await(KillSwitchSettings::isEnabled()));
  EXPECT_TRUE(logs.containsFragment("KillSwitchSettings.isEnabled error: ")) << ::testing::PrintToString(logs.formatted());
}

TEST_F(KillSwitchSettingsTest, TheNativeHooksAnswerAtOnce) {
  auto drained = KillSwitchSettings::nativePreferencesDrained();
  EXPECT_TRUE(drained.isReady());
  EXPECT_TRUE(drained.value());
  EXPECT_TRUE(KillSwitchSettings::clearOnDemand().isReady());
  EXPECT_TRUE(KillSwitchSettings::syncFromNative().isReady());
  auto status = KillSwitchSettings::connectionStatus();
  ASSERT_TRUE(status.isReady());
  EXPECT_EQ(status.value(), std::nullopt);
}

TEST_F(KillSwitchSettingsTest, TheTraceLineCarriesItsTag) {
  settle(KillSwitchSettings::trace("on-demand: start 42 in 7ms"));
  EXPECT_TRUE(logs.contains("[KorvelTrace] on-demand: start 42 in 7ms"));
}

}  // namespace
}  // namespace korvel::app
