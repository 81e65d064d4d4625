/*
 * Exercises the reminder account tracking and the owned preferences queue against the API client's
 * static token and revision. The first fixture counts listener calls from a sign-in as acc-1
 * onwards. The second runs queued actions on the test loop and holds them open with completers, so
 * a test chooses when a turn ends and which account is current when the next one begins. Both
 * clear the token at the end.
 */
#include "app/services/notifications/scope/reminder_account.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/notifications/scope/reminder_owned_preferences.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {
namespace {

using toolkit::async::Completer;
using toolkit::async::Future;

// A sign-in, a sign-out or a token refresh as the API client does it: the token changes,
// then the account revision moves.
constexpr auto signIn = testing::signInForTest;
constexpr auto signOut = testing::signOutForTest;

class ReminderAccountTest : public ::testing::Test {
 protected:
  ReminderAccountTest() {
    // Listeners stay for the process: one is added once, and each test counts from zero.
    static const bool listening = [] {
      ReminderAccount::addListener([] { ++heard; });
      return true;
    }();
    (void)listening;
    signIn("acc-1");
    // Zeroed after the sign-in, which itself calls the listener when the test before left another
    // owner or none.
    heard = 0;
  }
  ~ReminderAccountTest() override { MyAPI::accessToken.reset(); }

  static inline int heard = 0;
};

TEST_F(ReminderAccountTest, AnotherOwnerIsOneChangeAndSignOutThenInAgainIsTwo) {
  // The generation keeps growing for the whole process, so only the difference from this value is
  // meaningful.
  const int generation = ReminderAccount::generation();
  signIn("acc-2");
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(ReminderAccount::generation(), generation + 1);

  signOut();
  signIn("acc-2");
  EXPECT_EQ(heard, 3) << "owner to empty, empty to owner";

  // Signed out, every revision change is a change of the reminder account.
  signOut();
  MyAPI::accountRevision().raise();
  // Three calls so far; the sign-out makes four, and the bare revision move with an empty owner
  // makes five.
  EXPECT_EQ(heard, 5);
}

TEST_F(ReminderAccountTest, ATokenRefreshChangesNoAccountButOutdatesEveryScope) {
  const ReminderAccountScope before = ReminderAccount::capture();
  ASSERT_TRUE(before.isCurrent());
  ASSERT_TRUE(before.mayStore());
  signIn("acc-1");
  // The owner is the same, so changed returns before it reaches the listeners, while the moved
  // revision alone is enough to outdate the scope.
  EXPECT_EQ(heard, 0);
  EXPECT_FALSE(before.isCurrent());
  EXPECT_FALSE(before.mayStore());
  EXPECT_TRUE(ReminderAccount::capture().isCurrent());
}

TEST_F(ReminderAccountTest, AScopeIsCurrentOnlyWhileRevisionOwnerAndGenerationHold) {
  struct Case {
    const char* name;
    void (*then)();
    bool current;
  };
  const Case cases[] = {
      {"unchanged", [] {}, true},
      // The token is replaced without the client noting it yet: the owner is read now.
      {"token_of_another_owner", [] { MyAPI::accessToken = testing::accessTokenOf("acc-2"); }, false},
      {"revision_moved", [] { MyAPI::accountRevision().raise(); }, false},
      {"signed_out", [] { signOut(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left another owner or no token. The sign-in comes before the
    // capture because it moves the revision and would outdate a scope taken earlier.
    signIn("acc-1");
    const ReminderAccountScope scope = ReminderAccount::capture();
    EXPECT_EQ(scope.owner(), "acc-1");
    EXPECT_EQ(scope.accountRevision(), MyAPI::accountRevision().value());
    c.then();
    EXPECT_EQ(scope.isCurrent(), c.current);
  }
}

TEST_F(ReminderAccountTest, ASignedOutScopeStaysCurrentButMayNotStore) {
  signOut();
  const ReminderAccountScope scope = ReminderAccount::capture();
  EXPECT_EQ(scope.owner(), "");
  EXPECT_TRUE(scope.isCurrent());
  // The empty owner equals the live one, so the scope is current; mayStore also asks for an owner,
  // which keeps signed-out state from being written under a key that ends in ".owner.".
  EXPECT_FALSE(scope.mayStore());
}

TEST_F(ReminderAccountTest, KeysEncodeTheOwnerAsAUriComponent) {
  struct Case {
    const char* owner;
    const char* key;
  };
  // Letters, digits and the marks in the second case stay as they are. Slash, space, percent and
  // bytes beyond ASCII are each written as %XX, so the two bytes C3 A9 become %C3%A9.
  const Case cases[] = {
      {"12345", "reminder_log_v1.owner.12345"},
      {"a-b_c.d!e~f*g'h(i)", "reminder_log_v1.owner.a-b_c.d!e~f*g'h(i)"},
      {"a/b c", "reminder_log_v1.owner.a%2Fb%20c"},
      {"a.owner.b", "reminder_log_v1.owner.a.owner.b"},
      {"\xC3\xA9%", "reminder_log_v1.owner.%C3%A9%25"},
  };
  for (const Case& c : cases) {
    signIn(c.owner);
    EXPECT_EQ(ReminderAccount::capture().key("reminder_log_v1"), c.key) << c.owner;
  }
  // Owners that differ only where one is encoded never share a key.
  signIn("a b");
  // This key is k.owner.a%20b. The owner a%20b gives k.owner.a%2520b, because its percent sign is
  // encoded too.
  const std::string spaced = ReminderAccount::capture().key("k");
  signIn("a%20b");
  EXPECT_NE(ReminderAccount::capture().key("k"), spaced);
}

class ReminderOwnedPreferencesTest : public testing::AppLoopTest {
 protected:
  // Without an owner the queue would skip the actions, so the sign-in comes before a test captures
  // its scope.
  ReminderOwnedPreferencesTest() { signIn("acc-1"); }
  ~ReminderOwnedPreferencesTest() override { MyAPI::accessToken.reset(); }

  // Queues an action that notes its start and finishes when `gate` is completed.
  Future<std::optional<int>> queueGated(const ReminderAccountScope& scope, int id, Completer<int> gate) {
    // The returned future stays open until the test completes the gate, and the queue's turn lasts
    // as long. The action writes to the fixture through this, so it must not run after the fixture
    // is gone.
    return ReminderOwnedPreferences::run<int>(scope, [this, id, gate](std::shared_ptr<Preferences>) {
      started.push_back(id);
      return gate.future();
    });
  }

  std::vector<int> started;
};

TEST_F(ReminderOwnedPreferencesTest, ActionsRunOneAtATimeInTheOrderQueued) {
  const ReminderAccountScope scope = ReminderAccount::capture();
  Completer<int> first;
  Completer<int> second;
  Future<std::optional<int>> a = queueGated(scope, 1, first);
  Future<std::optional<int>> b = queueGated(scope, 2, second);
  executor.runUntilIdle();
  EXPECT_EQ(started, std::vector<int>{1}) << "the second waits for the first";
  first.complete(10);
  executor.runUntilIdle();
  EXPECT_EQ(started, (std::vector<int>{1, 2}));
  second.complete(20);
  EXPECT_EQ(await(a), std::optional<int>(10));
  EXPECT_EQ(await(b), std::optional<int>(20));
}

TEST_F(ReminderOwnedPreferencesTest, AFailingActionReachesItsCallerAndTheNextStillRuns) {
  const ReminderAccountScope scope = ReminderAccount::capture();
  // The action throws before it returns a future; runTurn calls it inside a coroutine, so the
  // exception ends up in the future that run returned. The lambda names its return type because a
  // body that only throws would be deduced as void.
  Future<std::optional<int>> failing = ReminderOwnedPreferences::run<int>(
      scope, [](std::shared_ptr<Preferences>) -> Future<int> { throw std::runtime_error("disk"); });
  Future<std::optional<int>> next = ReminderOwnedPreferences::run<int>(
      scope, [](std::shared_ptr<Preferences>) { return toolkit::async::makeReadyFuture(7); });
  settle(failing);
  EXPECT_NE(failing.error(), nullptr);
  EXPECT_EQ(await(next), std::optional<int>(7));
}

TEST_F(ReminderOwnedPreferencesTest, AnActionForAnOutdatedOrSignedOutScopeIsSkipped) {
  const ReminderAccountScope scope = ReminderAccount::capture();
  // Queued behind a running action; the account changes before its turn.
  Completer<int> gate;
  Future<std::optional<int>> running = queueGated(scope, 1, gate);
  // This completer is never completed, so late can finish only if its action is skipped.
  Future<std::optional<int>> late = queueGated(scope, 2, Completer<int>());
  executor.runUntilIdle();
  ASSERT_EQ(started, std::vector<int>{1});
  // The running action has already passed both tests of its scope and still delivers its 1 below.
  // The late one is tested when its own turn comes, finds another owner and answers none.
  signIn("acc-2");
  gate.complete(1);
  EXPECT_EQ(await(late), std::nullopt);
  EXPECT_EQ(started, std::vector<int>{1}) << "the store was never handed to the late action";
  EXPECT_EQ(await(running), std::optional<int>(1));

  signOut();
  // A scope captured while signed out is current but has no owner, so mayStore refuses it at the
  // start of the turn.
  EXPECT_EQ(await(queueGated(ReminderAccount::capture(), 3, Completer<int>())), std::nullopt);
  EXPECT_EQ(started, std::vector<int>{1});
}

}  // namespace
}  // namespace korvel::app
