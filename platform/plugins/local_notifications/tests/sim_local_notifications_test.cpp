#include "platform/plugins/local_notifications/sim_local_notifications.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

class SimLocalNotificationsTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  SimLocalNotifications notifications{executor};
  std::vector<LocalNotificationTap> taps;
};

TEST_F(SimLocalNotificationsTest, KeepsWhatWasShownAndTapsTheLatestUnderAnId) {
  notifications.setTapListener([this](const LocalNotificationTap& tap) { taps.push_back(tap); });
  auto first = notifications.show(92010, "KorvelVPN", "Connected", "home");
  auto second = notifications.show(92010, "KorvelVPN", "Disconnected", "vpn");
  executor.runUntilIdle();
  EXPECT_TRUE(first.isReady() && !first.hasError());
  EXPECT_TRUE(second.isReady() && !second.hasError());
  EXPECT_EQ(notifications.shown().size(), 2u);
  EXPECT_EQ(notifications.onScreen(92010)->body, "Disconnected");

  EXPECT_TRUE(notifications.tap(92010));
  EXPECT_FALSE(notifications.tap(42000)) << "nothing on screen under that id";
  EXPECT_TRUE(taps.empty()) << "taps arrive later, on the executor";
  executor.runUntilIdle();
  EXPECT_EQ(taps, (std::vector<LocalNotificationTap>{{"vpn", 92010}}));
}

TEST_F(SimLocalNotificationsTest, ARefusingDesktopFailsTheShowAndKeepsNothing) {
  notifications.refuseNext(1);
  auto refused = notifications.show(1, "t", "b", "p");
  auto taken = notifications.show(2, "t", "b", "p");
  executor.runUntilIdle();
  EXPECT_NE(refused.error(), nullptr);
  EXPECT_FALSE(taken.hasError());
  ASSERT_EQ(notifications.shown().size(), 1u);
  EXPECT_EQ(notifications.shown()[0].id, 2);
  EXPECT_FALSE(SimLocalNotifications(executor, false).supported());
}

}  // namespace
}  // namespace korvel::plugins
