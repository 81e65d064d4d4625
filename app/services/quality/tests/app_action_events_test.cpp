// The action events' door: empty properties dropped and the rest kept in order, "anywhere"
// events written while signed out and account events not, and the notification choices
// turned into one setting change per difference.

#include "app/services/quality/interactions/app_action_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/notifications/settings/notification_settings.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

class AppActionEventsTest : public testing::AppLoopTest {
 protected:
  std::vector<json::Json> anonymous(const std::string& name) const { return recorded.named("anonymous", name); }

  toolkit::async::Executor::Scope scope{executor};
  testing::RecordedEvents recorded;
};

TEST_F(AppActionEventsTest, EmptyPropertiesAreDroppedAndTheRestKeptInOrder) {
  settle(AppActionEvents::record("push_opened",
                                 {{"kind", nullptr}, {"source", ""}, {"count", 0}, {"flag", false}, {"text", "x"}},
                                 /*anywhere=*/true));
  const std::vector<json::Json> events = anonymous("push_opened");
  ASSERT_EQ(events.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : events[0]["props"].items()) {
    // The diagnostic context's own keys come with every event.
    if (key != "session_id" && key != "screen" && key != "attempt_id") keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"count", "flag", "text"}));
  EXPECT_FALSE(events[0]["props"].contains("kind"));
  EXPECT_FALSE(events[0]["props"].contains("source"));
  EXPECT_EQ(events[0]["props"]["count"], 0) << "zero is a value";
}

TEST_F(AppActionEventsTest, SignedOutOnlyAnywhereEventsAreWritten) {
  AppActionEvents::send("update_menu_clicked");
  AppActionEvents::screen("server_settings");
  AppActionEvents::setting("kill_switch", true, {.option = "strict"});
  AppActionEvents::splitRule("added", {.targetType = "app", .count = 2});
  executor.runUntilIdle();
  settle(AppActionEvents::record("flush_marker", {}, /*anywhere=*/true));

  EXPECT_TRUE(anonymous("update_menu_clicked").empty()) << "an account event without an account";
  EXPECT_TRUE(anonymous("split_rule_changed").empty());
  ASSERT_EQ(anonymous("screen_view").size(), 1u);
  EXPECT_EQ(anonymous("screen_view")[0]["props"]["screen"], "server_settings");
  const std::vector<json::Json> settings = anonymous("setting_changed");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0]["props"]["setting"], "kill_switch");
  EXPECT_EQ(settings[0]["props"]["value"], true);
  EXPECT_EQ(settings[0]["props"]["option"], "strict");
  EXPECT_FALSE(settings[0]["props"].contains("service_id"));
}

TEST_F(AppActionEventsTest, NotificationChoicesBecomeOneChangeEach) {
  const NotificationSettings before;
  using Change = AppActionEvents::SettingChange;
  struct Case {
    const char* name;
    NotificationSettingsChange change;
    std::vector<Change> changes;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"quiet_hours_and_renewal_in_one_save",
       {.categories = std::set<ReminderCategory>{ReminderCategory::onboarding, ReminderCategory::checkout,
                                                 ReminderCategory::reengagement},
        .quietHours = false},
       {{"notifications_category", false, "renewal"}, {"notifications_quiet_hours", false, std::nullopt}}},
      {"everything",
       {.enabled = false, .categories = std::set<ReminderCategory>{}, .frequency = ReminderFrequency::rare},
       {{"notifications", false, std::nullopt},
        {"notifications_category", false, "onboarding"},
        {"notifications_category", false, "checkout"},
        {"notifications_category", false, "renewal"},
        {"notifications_category", false, "reengagement"},
        {"notifications_frequency", "rare", std::nullopt}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AppActionEvents::notificationChanges(before, before.copyWith(c.change)), c.changes) << c.name;
  }

  AppActionEvents::notificationSettings(before, before.copyWith(cases[1].change));
  executor.runUntilIdle();
  settle(AppActionEvents::record("flush_marker", {}, /*anywhere=*/true));
  const std::vector<json::Json> written = anonymous("setting_changed");
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0]["props"]["setting"], "notifications_category");
  EXPECT_EQ(written[0]["props"]["option"], "renewal");
  EXPECT_EQ(written[1]["props"]["setting"], "notifications_quiet_hours");
}

}  // namespace
}  // namespace korvel::app
