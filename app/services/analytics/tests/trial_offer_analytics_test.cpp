#include "app/services/analytics/trial_offer_analytics.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/uuid.h"
#include "platform/toolkit/async/exceptions.h"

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
      {"upper case", "1B4E28BA-2FA1-41D2-A83F-0016D3CCA427", true},
      {"the nil id", "00000000-0000-0000-0000-000000000000", true},
      {"the all-ones id", "ffffffff-ffff-ffff-ffff-ffffffffffff", true},
      {"version 9", "1b4e28ba-2fa1-91d2-883f-0016d3cca427", false},
      {"another variant", "1b4e28ba-2fa1-41d2-c83f-0016d3cca427", false},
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

// A store that keeps nothing it is asked to write.
class RefusingStorage final : public PreferencesStorage {
 public:
  toolkit::async::Future<json::Json> getAll() override { return toolkit::async::makeReadyFuture(json::Json::object()); }
  toolkit::async::Future<bool> setValue(std::string, json::Json) override { return toolkit::async::makeReadyFuture(refuse ? false : true); }
  toolkit::async::Future<bool> remove(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> clear() override { return toolkit::async::makeReadyFuture(true); }
  bool refuse = true;
};

TEST_F(DeviceIdTest, AnIdTheStoreDidNotKeepFailsAndTheNextCallTriesAgain) {
  auto storage = std::make_shared<RefusingStorage>();
  Preferences::setStorage(storage);
  TrialOfferAnalytics::reset();
  toolkit::async::Future<std::string> first = settle(TrialOfferAnalytics::deviceId());
  ASSERT_TRUE(first.hasError());
  try {
    first.value();
  } catch (const toolkit::async::StateError& e) {
    EXPECT_NE(std::string(e.what()).find("Analytics preference not saved"), std::string::npos) << e.what();
  }
  storage->refuse = false;
  const std::string id = await(TrialOfferAnalytics::deviceId());
  EXPECT_TRUE(crypto::isUuidV4Text(id)) << "a new lookup, not the failed one";
  EXPECT_EQ(await(TrialOfferAnalytics::deviceId()), id);
  Preferences::setStorage(nullptr);
}

}  // namespace
}  // namespace korvel::app
