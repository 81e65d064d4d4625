#include "app/services/local_stores/server_config_timer.h"

#include <gtest/gtest.h>

#include "app/services/local_stores/tests/local_store_test.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

class ServerConfigTimerTest : public testing::LocalStoreTest {
 protected:
  ServerConfigTimer timer;
};

TEST_F(ServerConfigTimerTest, SavesLocalTimeWithoutZoneAndReadsItBack) {
  const time::WallTime now = std::chrono::floor<std::chrono::milliseconds>(clock.wallNow());
  clock.setWallTime(now);
  settleVoid(timer.saveConfigStartTime("17"));
  std::optional<std::string> text = prefs()->getString("server_config_start_17");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, time::formatIso8601Local(time::toMicroTime(now), std::chrono::minutes(120)));
  EXPECT_EQ(text->back(), '0');  // no zone designator
  EXPECT_EQ(await(timer.getConfigStartTime("17")), now);
  EXPECT_EQ(await(timer.getConfigStartTime("18")), std::nullopt);
}

TEST_F(ServerConfigTimerTest, AnUnreadableStartTimeIsLoggedAndAnswersNone) {
  await(prefs()->setString("server_config_start_5", "yesterday"));
  EXPECT_EQ(await(timer.getConfigStartTime("5")), std::nullopt);
  EXPECT_TRUE(logs.containsFragment("[TIMER] \u26A0\uFE0F Error getting config start time: "));
  EXPECT_EQ(logs.count("TIMER"), 1u);
}

TEST_F(ServerConfigTimerTest, AFailedWriteIsLogged) {
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  settleVoid(timer.saveConfigStartTime("5"));
  EXPECT_TRUE(logs.containsFragment("[TIMER] \u26A0\uFE0F Error saving config start time: "));
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(ServerConfigTimerTest, RetainOnlyProvisioningRemovesOtherStartTimesAndNothingElse) {
  for (const char* id : {"1", "2", "3"}) settleVoid(timer.saveConfigStartTime(id));
  await(prefs()->setString("server_config_other", "x"));
  await(prefs()->setString("home_card_dismissed_x", "y"));

  settleVoid(timer.retainOnlyProvisioning({"2"}));
  EXPECT_FALSE(prefs()->containsKey("server_config_start_1"));
  EXPECT_TRUE(prefs()->containsKey("server_config_start_2"));
  EXPECT_FALSE(prefs()->containsKey("server_config_start_3"));

  settleVoid(timer.retainOnlyProvisioning({}));
  EXPECT_FALSE(prefs()->containsKey("server_config_start_2"));
  EXPECT_TRUE(prefs()->containsKey("server_config_other"));
  EXPECT_TRUE(prefs()->containsKey("home_card_dismissed_x"));
}

TEST_F(ServerConfigTimerTest, AFailedPruneIsLoggedAndStops) {
  for (const char* id : {"1", "2"}) settleVoid(timer.saveConfigStartTime(id));
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  settleVoid(timer.retainOnlyProvisioning({}));
  EXPECT_TRUE(logs.containsFragment("[TIMER] \u26A0\uFE0F Error pruning config start times: "));
  EXPECT_FALSE(prefs()->containsKey("server_config_start_1"));
  EXPECT_TRUE(prefs()->containsKey("server_config_start_2"));
}

TEST(ServerConfigTimerFormat, MinutesAndSecondsPaddedAndMinutesUncapped) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {3725, "62:05"}, {6000, "100:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(ServerConfigTimer::formatTime(seconds), text) << seconds;
}

}  // namespace
}  // namespace korvel::app
