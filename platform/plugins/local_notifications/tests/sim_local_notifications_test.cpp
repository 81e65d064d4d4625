/*
 * Drives SimLocalNotifications on a virtual clock through showing, user gestures, scheduling,
 * cancelling and refusal. The fixture initializes it with a callback that collects responses.
 * Gestures answer at once whether they found a target, while the response itself reaches the
 * callback only when the executor runs, so the tests act, run the executor and then compare.
 */
#include "platform/plugins/local_notifications/sim_local_notifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

using namespace std::chrono_literals;

class SimLocalNotificationsTest : public ::testing::Test {
 protected:
  SimLocalNotificationsTest() {
    // The callback captures this, so the fixture must outlive any executor run that delivers a
    // response. Running the executor here completes the initialization before a test body starts.
    auto took = notifications.initialize({}, [this](const NotificationResponse& r) { responses.push_back(r); });
    executor.runUntilIdle();
    EXPECT_TRUE(took.value());
  }

  // The order of these members matters: the executor is built on the clock and the notifications
  // on the executor.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  SimLocalNotifications notifications{executor};
  std::vector<NotificationResponse> responses;
};

TEST_F(SimLocalNotificationsTest, KeepsWhatWasShownAndReportsClicksButtonsAndDismissals) {
  auto first = notifications.show({.id = 92010, .title = "KorvelVPN", .body = "Connected", .payload = "home"});
  auto second = notifications.show({.id = 92010, .title = "KorvelVPN", .body = "Disconnected", .payload = "vpn"});
  notifications.show({.id = 41001, .title = "Renew", .body = "b", .payload = "p", .button = NotificationButton{"Pay", "arg"}})
      .ignore();
  executor.runUntilIdle();
  EXPECT_TRUE(first.isReady() && !first.hasError());
  EXPECT_TRUE(second.isReady() && !second.hasError());
  // shown() is a history: both shows under 92010 count, though only the later one is on screen.
  EXPECT_EQ(notifications.shown().size(), 3u);
  EXPECT_EQ(notifications.onScreen(92010)->body, "Disconnected");

  EXPECT_TRUE(notifications.tap(92010));
  EXPECT_FALSE(notifications.tap(42000)) << "nothing on screen under that id";
  EXPECT_FALSE(notifications.press(92010)) << "it has no button";
  EXPECT_TRUE(responses.empty()) << "responses arrive later, on the executor";
  EXPECT_TRUE(notifications.press(41001));
  EXPECT_TRUE(notifications.dismiss(92010));
  executor.runUntilIdle();
  // Responses come in gesture order. The tap left 92010 on screen, so the dismissal could still
  // find it, and both carry "vpn" from the second show. A press reports the button's "arg" as the
  // action.
  EXPECT_EQ(responses, (std::vector<NotificationResponse>{
                           {92010, std::nullopt, "vpn", NotificationResponseType::selectedNotification},
                           {41001, "arg", "p", NotificationResponseType::selectedAction},
                           {92010, std::nullopt, "vpn", NotificationResponseType::dismissed}}));
  EXPECT_EQ(notifications.deliveredIds().value(), std::vector<int>{}) << "pressed and dismissed ones are gone";
}

TEST_F(SimLocalNotificationsTest, SchedulesOnTheClockAndCancelsScheduledOrShownOnes) {
  const time::WallTime now = clock.wallNow();
  notifications.scheduleAt({.id = 41001, .title = "soon", .payload = "a"}, now + 10min).ignore();
  notifications.scheduleAt({.id = 41002, .title = "later", .payload = "b"}, now + 1h).ignore();
  // Ten minutes is exactly when 41001 is due, so a notification shows at its time and not only
  // after it. 41002 still has 50 minutes to go.
  executor.advance(10min);
  EXPECT_EQ(notifications.onScreen(41001)->title, "soon");
  auto pending = notifications.pendingIds();
  auto delivered = notifications.deliveredIds();
  executor.runUntilIdle();
  EXPECT_EQ(pending.value(), std::vector<int>{41002});
  EXPECT_EQ(delivered.value(), std::vector<int>{41001});

  notifications.cancel(41002).ignore();
  // 41001 is already on screen, so this cancel takes it down, while the one before it removed a
  // scheduled notification. Advancing two hours passes the due time of 41002 and would reveal it
  // if it were still pending.
  notifications.cancel(41001).ignore();
  executor.advance(2h);
  // The one entry is 41001: cancelling it cleared the screen but not the history.
  EXPECT_EQ(notifications.shown().size(), 1u) << "the cancelled one never shows";
  EXPECT_FALSE(notifications.onScreen(41001));
  EXPECT_EQ(notifications.cancelled(), (std::vector<int>{41002, 41001}));
}

TEST_F(SimLocalNotificationsTest, ARefusingOrUnsupportedCentreFailsTheShowAndRefusesTheRegistration) {
  // The refusal is used up by one show: id 1 fails with an error and stays out of shown(), id 2
  // goes through.
  notifications.refuseNext(1);
  auto refused = notifications.show({.id = 1});
  auto taken = notifications.show({.id = 2});
  executor.runUntilIdle();
  EXPECT_NE(refused.error(), nullptr);
  EXPECT_FALSE(taken.hasError());
  ASSERT_EQ(notifications.shown().size(), 1u);
  EXPECT_EQ(notifications.shown()[0].id, 2);

  SimLocalNotifications unsupported(executor, false);
  EXPECT_FALSE(unsupported.supported());
  auto init = unsupported.initialize({}, nullptr);
  // Both refusals complete with false and not with an error: one because the centre is
  // unsupported, the other because the answer was set beforehand.
  notifications.answerInitialize(false);
  auto again = notifications.initialize({}, nullptr);
  executor.runUntilIdle();
  EXPECT_FALSE(init.value());
  EXPECT_FALSE(again.value());
}

}  // namespace
}  // namespace korvel::plugins
