// The ad-blocking DNS switch's one preference: what it reads and stores, and how a failing
// preferences store is answered and logged.

#include "app/services/settings/adblock_dns_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/services/preferences/preferences.h"
#include "app/services/preferences/preferences_storage.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

// Preferences whose reads or writes fail, as a broken settings file does.
class FailingStorage final : public PreferencesStorage {
 public:
  explicit FailingStorage(bool failReads) : _failReads(failReads) {}
  async::Future<json::Json> getAll() override {
    if (_failReads) return async::makeFailedFuture<json::Json>(std::make_exception_ptr(std::runtime_error("unreadable")));
    return async::makeReadyFuture(json::Json::object());
  }
  async::Future<bool> setValue(std::string, json::Json) override { return async::makeReadyFuture(false); }
  async::Future<bool> remove(std::string) override { return async::makeReadyFuture(false); }
  async::Future<bool> clear() override { return async::makeReadyFuture(false); }

 private:
  bool _failReads;
};

class AdBlockDnsSettingsTest : public testing::AppLoopTest {};

TEST_F(AdBlockDnsSettingsTest, StoresTheSwitchUnderItsKey) {
  EXPECT_FALSE(await(AdBlockDnsSettings::isEnabled())) << "unset reads as off";
  EXPECT_TRUE(await(AdBlockDnsSettings::setEnabled(true)));
  EXPECT_TRUE(await(AdBlockDnsSettings::isEnabled()));
  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  EXPECT_EQ(prefs->getBool("adblock_dns_enabled"), true);
  EXPECT_TRUE(await(AdBlockDnsSettings::setEnabled(false)));
  EXPECT_FALSE(await(AdBlockDnsSettings::isEnabled()));
  EXPECT_FALSE(logs.containsFragment("AdBlockDnsSettings."));
}

TEST_F(AdBlockDnsSettingsTest, AFailingStoreAnswersOffOrNotStoredAndLogsTheError) {
  Preferences::setStorage(std::make_shared<FailingStorage>(/*failReads=*/false));
  EXPECT_FALSE(await(AdBlockDnsSettings::setEnabled(true)));
  EXPECT_TRUE(logs.containsFragment("AdBlockDnsSettings.setEnabled error: "));

  Preferences::setStorage(std::make_shared<FailingStorage>(/*failReads=*/true));
  EXPECT_FALSE(await(AdBlockDnsSettings::isEnabled()));
  EXPECT_TRUE(logs.containsFragment("AdBlockDnsSettings.isEnabled error: "));
  EXPECT_FALSE(await(AdBlockDnsSettings::setEnabled(true)));
}

}  // namespace
}  // namespace korvel::app
