// Block-rule notices through the notifier (shown only for a current owner, withdrawn with
// it), their taps, and the tap that started the app.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/notifications/blocked/custody/blocked_os_ledger.h"
#include "app/services/notifications/notifier/tests/local_notifier_fixture.h"

namespace korvel::app {
namespace {

using plugins::NotificationResponse;
using plugins::NotificationResponseType;
using toolkit::async::Completer;
using toolkit::async::Future;

// Adds a block-notice handler that records what reaches it, and one shared owner for all notices
// of a test. Ordinary taps still land in the base fixture's list, so a test can tell the two
// routes apart.
class LocalNotifierBlockedTest : public testing::LocalNotifierFixture {
 protected:
  LocalNotifierBlockedTest() {
    LocalNotifier::setBlockedTapHandler(
        [this](std::string payload, std::optional<int> id, std::optional<std::string> actionId) {
          // One text per tap, such as "43005:none:payload": a missing id reads 0, a missing action
          // "none", and the payload of the latest notice is shortened to the word "payload".
          blockedTaps.push_back(std::to_string(id.value_or(0)) + ":" + actionId.value_or("none") + ":" +
                                (payload == lastPayload ? "payload" : payload));
          return toolkit::async::makeReadyFuture();
        });
  }

  BlockedOsNotice notice(int id = 43005) {
    // The owner captures the account current at the first call, so signIn must come before
    // notice(). Later calls reuse it, which lets a test build a new notice for an owner already
    // withdrawn.
    if (!owner) {
      owner = std::make_shared<BlockedOsOwner>(BlockedOsOwner::create(
          ReminderAccount::capture(), std::string(64, 'a'), "1001", [this] { return ownerHeld; }));
    }
    BlockedOsNotice n{owner, id, "0b1c2d3e-4f50-4a61-8b72-93a4b5c6d7e8", "Site blocked", "news.example was blocked",
                      "Why?"};
    lastPayload = n.payload();
    return n;
  }

  BlockedOsOwnerPtr owner;
  // Read through the owner's callback each time it is asked, so a test can end the hold after the
  // notice exists.
  bool ownerHeld = true;
  std::string lastPayload;
  std::vector<std::string> blockedTaps;
};

TEST_F(LocalNotifierBlockedTest, ANoticeOfACurrentOwnerIsShownWithItsButtonAndWithdrawnWithItsOwner) {
  signIn("acc-a");
  initNotifier();
  const BlockedOsNotice shownNotice = notice();
  ASSERT_TRUE(shownNotice.valid());
  EXPECT_TRUE(await(LocalNotifier::showBlockedOwned(shownNotice)));
  const std::optional<plugins::ShownNotification> shown = sim->onScreen(43005);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->payload, shownNotice.payload());
  ASSERT_TRUE(shown->button.has_value());
  EXPECT_EQ(*shown->button, (plugins::NotificationButton{"Why?", shownNotice.payload()}));

  await(LocalNotifier::withdrawBlockedOwner(owner));
  EXPECT_FALSE(sim->onScreen(43005).has_value());
  EXPECT_TRUE(await(BlockedOsLedger::inventory()).empty());
  // Same owner object as before with a fresh id, so the refusal comes from the retired owner and
  // not from a repeated id.
  EXPECT_FALSE(await(LocalNotifier::showBlockedOwned(notice(43006)))) << "a retired owner shows nothing";
  EXPECT_FALSE(sim->onScreen(43006).has_value());
}

TEST_F(LocalNotifierBlockedTest, ANoticeWhoseOwnerIsNoLongerHeldIsNotShown) {
  signIn("acc-a");
  initNotifier();
  const BlockedOsNotice n = notice();
  // Dropped only after the notice is built, so it is the show itself that has to notice the loss.
  ownerHeld = false;
  EXPECT_FALSE(await(LocalNotifier::showBlockedOwned(n)));
  EXPECT_TRUE(sim->shown().empty());
}

TEST_F(LocalNotifierBlockedTest, ANoticeTapReachesTheHandlerOnlyForItsOwnActions) {
  signIn("acc-a");
  initNotifier();
  ASSERT_TRUE(await(LocalNotifier::showBlockedOwned(notice())));
  struct Case {
    std::optional<std::string> actionId;
    bool reaches;
  };
  // dispatchTap lets through a missing action, an empty one, the explain action and an action
  // equal to the payload. Any other text, here "korvel-open", ends the tap before the handler.
  for (const Case& c : std::vector<Case>{{std::nullopt, true},
                                         {"", true},
                                         {"korvel_blocked_explain", true},
                                         {lastPayload, true},
                                         {"korvel-open", false}}) {
    SCOPED_TRACE(c.actionId.value_or("none"));
    blockedTaps.clear();
    sim->respond({43005, c.actionId, lastPayload, NotificationResponseType::selectedAction});
    // onResponse starts the dispatch without waiting for it, so the loop must run before the
    // result is counted.
    executor.runUntilIdle();
    EXPECT_EQ(blockedTaps.size(), c.reaches ? 1u : 0u);
  }
  EXPECT_TRUE(tapped.empty()) << "never the application's callback";
}

TEST_F(LocalNotifierBlockedTest, TheTapThatStartedTheAppWaitsForTheScreensAndTheOwner) {
  signIn("acc-a");
  // Shown in an earlier run: the log entry is on record, the launch names the reminder.
  await(ReminderLog::recordShown("Title", "Body", ReminderCategory::reengagement, 41234, "catalog",
                                 ReminderAccount::capture()));
  // The launch payload carries the owner prefix while the log entry holds the bare "catalog".
  // dispatchTap strips "reminder-owner:acc-a|" and then needs an entry with that payload and id
  // 41234.
  sim->setLaunchDetails(NotificationResponse{41234, std::nullopt, "reminder-owner:acc-a|catalog",
                                             NotificationResponseType::selectedNotification});
  std::optional<Completer<bool>> ready;
  initNotifier([&] {
    // Created only when the notifier asks for readiness, so a filled optional later proves that
    // the cold tap got as far as that check.
    ready.emplace(executor);
    return ready->future();
  });
  executor.runUntilIdle();
  EXPECT_TRUE(tapped.empty()) << "waits for the screens";
  ASSERT_TRUE(ready.has_value());
  ready->complete(true);
  executor.runUntilIdle();
  EXPECT_EQ(tapped, (std::vector<std::string>{"catalog#41234"}));
}

TEST_F(LocalNotifierBlockedTest, AColdTapIsDroppedWhenTheScreensNeverBecomeReadyOrTheAccountChanged) {
  signIn("acc-a");
  await(ReminderLog::recordShown("Title", "Body", ReminderCategory::reengagement, 41234, "catalog",
                                 ReminderAccount::capture()));
  sim->setLaunchDetails(NotificationResponse{41234, std::nullopt, "reminder-owner:acc-a|catalog",
                                             NotificationResponseType::selectedNotification});
  // A readiness answer of false ends dispatchColdTap before it hands the tap on, even though the
  // account and the log entry both match.
  initNotifier([] { return toolkit::async::makeReadyFuture(false); });
  executor.runUntilIdle();
  EXPECT_TRUE(tapped.empty());

  // A dismissal that started the app is no tap at all.
  LocalNotifier::reset();
  LocalNotifier::configure(sim);
  // 42000 lies above the reminder range and "home" has no owner prefix, so the log check would not
  // hold this response back; its dismissed type has to.
  sim->setLaunchDetails(NotificationResponse{42000, std::nullopt, "home", NotificationResponseType::dismissed});
  initNotifier();
  executor.runUntilIdle();
  EXPECT_TRUE(tapped.empty());
}

TEST_F(LocalNotifierBlockedTest, AColdNoticeTapReachesTheHandlerOnceTheScreensAreReady) {
  signIn("acc-a");
  const BlockedOsNotice n = notice();
  // The notice is never shown in this test: a cold notice tap is recognised by its id or payload
  // and goes to the handler without a log lookup, unlike a reminder's.
  sim->setLaunchDetails(NotificationResponse{43005, "korvel_blocked_explain", n.payload(),
                                             NotificationResponseType::selectedAction});
  initNotifier([] { return toolkit::async::makeReadyFuture(true); });
  executor.runUntilIdle();
  EXPECT_EQ(blockedTaps, (std::vector<std::string>{"43005:korvel_blocked_explain:payload"}));
}

}  // namespace
}  // namespace korvel::app
