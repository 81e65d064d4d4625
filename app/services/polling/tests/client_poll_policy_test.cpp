#include "app/services/polling/client_poll_policy.h"

#include <gtest/gtest.h>

#include "app/services/feature_flags/offline_first.h"
#include "app/services/analytics/telemetry_caps.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using json::Json;
using namespace std::chrono_literals;

class ClientPollPolicyTest : public testing::AppLoopTest {
 protected:
  ClientPollPolicyTest() { ClientPollPolicy::applyServerValue(std::nullopt); }
  ~ClientPollPolicyTest() override {
    ClientPollPolicy::applyServerValue(std::nullopt);
    executor.runUntilIdle();
  }
};

TEST_F(ClientPollPolicyTest, ServerValuesAreClampedWhenRead) {
  struct Case {
    const char* sent;
    std::int64_t reads;
  };
  const Case cases[] = {{"10", 60}, {"99999", 3600}, {"450.6", 451}, {"450.5", 451}, {"\"120\"", 300},
                        {"null", 300}, {"1e300", 3600}, {"-5", 60}, {"18446744073709551615", 3600}};
  for (const Case& c : cases) {
    ClientPollPolicy::applyServerValue(Json::parse(std::string(R"({"services_poll_s":)") + c.sent + "}"));
    EXPECT_EQ(ClientPollPolicy::value("services_poll_s"), c.reads) << c.sent;
  }
  EXPECT_THROW(ClientPollPolicy::value("unknown_s"), std::invalid_argument);
}

TEST_F(ClientPollPolicyTest, EveryKeyHasItsDefaultAndBounds) {
  for (const auto& entry : ClientPollPolicy::table()) {
    ClientPollPolicy::applyServerValue(std::nullopt);
    EXPECT_EQ(ClientPollPolicy::value(entry.key), entry.defaultValue) << entry.key;
    ClientPollPolicy::applyServerValue(Json{{std::string(entry.key), entry.minimum - 1}});
    EXPECT_EQ(ClientPollPolicy::value(entry.key), entry.minimum) << entry.key;
    ClientPollPolicy::applyServerValue(Json{{std::string(entry.key), entry.maximum + 1}});
    EXPECT_EQ(ClientPollPolicy::value(entry.key), entry.maximum) << entry.key;
  }
  ClientPollPolicy::applyServerValue(Json{{"jitter_pct", 35}, {"tunnel_check_s", 90}});
  EXPECT_DOUBLE_EQ(ClientPollPolicy::jitterShare(), 0.35);
  EXPECT_EQ(ClientPollPolicy::tunnelCheck(), 90s);
}

TEST_F(ClientPollPolicyTest, AReplyWithoutThePolicyReturnsEveryKeyToItsDefault) {
  ClientPollPolicy::applyServerValue(Json{{"services_poll_s", 900}});
  ASSERT_EQ(ClientPollPolicy::servicesPoll(), 900s);
  ClientPollPolicy::applyServerValue(std::nullopt);
  EXPECT_EQ(ClientPollPolicy::servicesPoll(), 300s);
  ClientPollPolicy::applyServerValue(Json::array({1}));
  EXPECT_EQ(ClientPollPolicy::servicesPoll(), 300s);
}

TEST_F(ClientPollPolicyTest, TheServerValuesAreStoredAndRestored) {
  ClientPollPolicy::applyServerValue(Json{{"events_batch_max", 40}, {"stray", 1}, {"events_batch_s", "x"}});
  executor.runUntilIdle();
  auto prefs = await(Preferences::getInstance());
  EXPECT_EQ(prefs->getString("client_poll_policy_v1"), R"({"events_batch_max":40})");

  // A new process: defaults until the stored values are restored.
  prefs->setString("client_poll_policy_v1", R"({"events_batch_max":45})").ignore();
  await(ClientPollPolicy::restore().future());
  EXPECT_EQ(ClientPollPolicy::eventsBatchMax(), 45);
  prefs->setString("client_poll_policy_v1", "{not json").ignore();
  await(ClientPollPolicy::restore().future());
  EXPECT_EQ(ClientPollPolicy::eventsBatchMax(), 45) << "a damaged value is ignored";
}

class TelemetryCapsTest : public testing::AppLoopTest {
 protected:
  TelemetryCapsTest() { TelemetryCaps::restoreDefaults(); }
  ~TelemetryCapsTest() override { TelemetryCaps::restoreDefaults(); }
};

TEST_F(TelemetryCapsTest, NamePerMinuteTakesOnlyValuesInRange) {
  struct Case {
    Json sent;
    int result;
  };
  const Case cases[] = {{30, 300}, {0, 0}, {100001, 300}, {60, 60}, {120.9, 120}, {"500", 300}, {-1, 300}};
  for (const Case& c : cases) {
    TelemetryCaps::restoreDefaults();
    TelemetryCaps::applyServerLimits(Json{{"name_per_minute", c.sent}});
    EXPECT_EQ(TelemetryCaps::namePerMinute(), c.result) << c.sent.dump();
  }
  EXPECT_TRUE(logs.contains("[telemetry] name_per_minute=30 below 60 ignored"));
}

TEST_F(TelemetryCapsTest, LimitedNamesAreReplacedOnlyByAValidList) {
  TelemetryCaps::applyServerLimits(Json{{"limited_names", Json::array({"ui_interaction", 5})}});
  EXPECT_EQ(TelemetryCaps::limitedNames(), TelemetryCaps::appList());
  Json tooMany = Json::array();
  for (int i = 0; i < 201; ++i) tooMany.push_back("ui_interaction");
  TelemetryCaps::applyServerLimits(Json{{"limited_names", tooMany}});
  EXPECT_EQ(TelemetryCaps::limitedNames(), TelemetryCaps::appList());

  TelemetryCaps::applyServerLimits(
      Json{{"limited_names", Json::array({"ui_interaction", "diagnostic_storage_failed", "login_done"})}});
  EXPECT_EQ(TelemetryCaps::limitedNames(), (std::set<std::string>{"ui_interaction"}));
  EXPECT_TRUE(TelemetryCaps::isLimited("ui_interaction"));
  EXPECT_TRUE(TelemetryCaps::isKeyEvent("navigation_changed"));
  EXPECT_TRUE(logs.contains("[telemetry] limited name login_done not in the app list ignored"));
  TelemetryCaps::applyServerLimits(Json{{"limited_names", Json::array()}});
  EXPECT_TRUE(TelemetryCaps::limitedNames().empty());
}

class OfflineFirstPolicyTest : public testing::AppLoopTest {
 protected:
  OfflineFirstPolicyTest() { OfflineFirstPolicy::restoreDefaults(); }
  ~OfflineFirstPolicyTest() override {
    executor.runUntilIdle();
    OfflineFirstPolicy::restoreDefaults();
  }
};

TEST_F(OfflineFirstPolicyTest, AStoredValueHoldsOnlyUntilTheServerSpeaks) {
  await(Preferences::getInstance())->setBool("draxo_offline_first_v1", false).ignore();
  await(OfflineFirstPolicy::restore().future());
  EXPECT_FALSE(OfflineFirstPolicy::enabled());
  OfflineFirstPolicy::applyServerValue(std::nullopt);
  EXPECT_TRUE(OfflineFirstPolicy::enabled()) << "an absent member enables it";
  OfflineFirstPolicy::applyServerValue(Json(false));
  executor.runUntilIdle();
  await(Preferences::getInstance())->setBool("draxo_offline_first_v1", true).ignore();
  await(OfflineFirstPolicy::restore().future());
  EXPECT_FALSE(OfflineFirstPolicy::enabled()) << "the server's value wins over a stored one";
}

}  // namespace
}  // namespace korvel::app
