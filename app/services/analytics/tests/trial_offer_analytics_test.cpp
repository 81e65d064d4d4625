#include "app/services/analytics/trial_offer_analytics.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/uuid.h"

namespace korvel::app {
namespace {

class DeviceIdTest : public testing::AppLoopTest {
 protected:
  DeviceIdTest() { TrialOfferAnalytics::reset(); }
  ~DeviceIdTest() override { TrialOfferAnalytics::reset(); }

  std::optional<std::string> stored() { return await(Preferences::getInstance())->getString(TrialOfferAnalytics::kDeviceIdKey); }
  void store(const std::string& value) {
    (void)await(await(Preferences::getInstance())->setString(TrialOfferAnalytics::kDeviceIdKey, value));
  }

  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(DeviceIdTest, AStoredUuidIsTheIdAndAnythingElseIsReplacedByANewOne) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    bool kept;
  };
  const Case cases[] = {
      {"none stored", std::nullopt, false},
      {"a version 4 id", "1b4e28ba-2fa1-41d2-883f-0016d3cca427", true},
      {"another version", "1b4e28ba-2fa1-11d2-883f-0016d3cca427", true},
      {"not an id", "device-7", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    Preferences::setStorage(nullptr);
    TrialOfferAnalytics::reset();
    if (c.before) store(*c.before);
    const std::string id = await(TrialOfferAnalytics::deviceId());
    if (c.kept) {
      EXPECT_EQ(id, *c.before) << c.name;
    } else {
      EXPECT_TRUE(crypto::isUuidV4Text(id)) << c.name << ": " << id;
    }
    EXPECT_EQ(stored(), id) << c.name << ": written there first";
    EXPECT_EQ(await(TrialOfferAnalytics::deviceId()), id) << c.name << ": the same id later";
  }
}

}  // namespace
}  // namespace korvel::app
