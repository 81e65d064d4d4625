// The VPN open action on virtual time: the request is kept for its owner in the preferences,
// tried every 500 ms for 30 s through the home page's handler slot while the root navigator
// is there, and, once the home page selected the service, the record goes and the app is back
// on its first screen. A newer request, an account change or a replaced record each keep an
// older request from doing anything; a restart re-issues the owner's record.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/services/notifications/opening/tests/opening_world.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::signInForTest;
using testing::signOutForTest;

// The stored text is compared as a whole, so the order of the entries and the lack of spaces here
// must match what the action writes.
std::string recordFor(const std::string& id, const std::string& owner) {
  return R"({"id":")" + id + R"(","owner":")" + owner + R"("})";
}

// The home page's owned handler as the slot sees it: what it was asked and what it answers.
struct FakeHomePage {
  std::vector<std::string> asked;
  std::vector<std::string> owners;
  bool answer = true;
  bool fail = false;

  // The request is noted before the failure or the answer, so failed and refused attempts count in
  // asked too. A true answer also needs the caller's currency test to hold at that moment. The
  // hook keeps a pointer to this object, so the object must outlive its use in the slot.
  void mount() {
    pushSelectOwnedVpnHook = [this](std::string id, AccountRequestScope scope,
                                    CurrencyTest isCurrent) -> toolkit::async::Future<bool> {
      asked.push_back(id);
      owners.push_back(scope.owner());
      if (fail) throw std::runtime_error("the home page could not read the services");
      return toolkit::async::makeReadyFuture(answer && (!isCurrent || isCurrent()));
    };
  }
  static void unmount() { pushSelectOwnedVpnHook = nullptr; }
};

class VpnOpenActionTest : public testing::OpeningWorld {
 protected:
  FakeHomePage home;
};

TEST_F(VpnOpenActionTest, TheHomePageSelectsTheServiceThenTheAppReturnsToItsFirstScreen) {
  signInForTest("alice");
  mountRootNavigator();
  openSecondScreen();
  ASSERT_EQ(screens(), 2u);
  home.mount();

  await(VpnOpenAction::enqueue("42"));
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), recordFor("42", "alice"));
  EXPECT_TRUE(home.asked.empty()) << "nothing before the first tick";

  // 600 ms holds exactly one tick of 500 ms.
  elapse(600ms);
  EXPECT_EQ(home.asked, std::vector<std::string>{"42"});
  EXPECT_EQ(home.owners, std::vector<std::string>{"alice"});
  tester.pumpAndSettle();
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), std::nullopt) << "removed after the selection";
  EXPECT_EQ(screens(), 1u) << "back on the first screen";
  EXPECT_FALSE(VpnOpenAction::retrying());
  // Four more periods pass; a timer left running would have asked the home page again.
  elapse(2s);
  EXPECT_EQ(home.asked.size(), 1u) << "the timer stopped";
}

TEST_F(VpnOpenActionTest, OnlyServiceIdsStartAnAction) {
  signInForTest("alice");
  // A service id is plain digits without a leading zero, at most 19 of them: the 20 digits here
  // are refused and the 19 below accepted. "42\n" guards against a match that overlooks a final
  // line break.
  for (const char* id : {"0", "042", "", "12345678901234567890", "4 2", "42\n", "abc", "-1"}) {
    await(VpnOpenAction::enqueue(id));
    EXPECT_FALSE(VpnOpenAction::retrying()) << "'" << id << "'";
  }
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), std::nullopt);
  await(VpnOpenAction::enqueue("1234567890123456789"));
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), recordFor("1234567890123456789", "alice"));
}

TEST_F(VpnOpenActionTest, ARequestMadeBeforeTheHomePageIsShownSelectsAtTheFirstTickAfterIt) {
  signInForTest("alice");
  await(VpnOpenAction::enqueue("42"));
  // Ticks without a navigator or a handler still count. The two waits use up 8 of them, well
  // within the 30 s, so the timer is alive when the home page arrives.
  elapse(2s);  // no root navigator yet
  mountRootNavigator();
  elapse(2s);  // a navigator, but no home page in the slots
  EXPECT_TRUE(home.asked.empty());
  EXPECT_TRUE(VpnOpenAction::retrying());

  home.mount();
  elapse(500ms);
  EXPECT_EQ(home.asked, std::vector<std::string>{"42"});
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), std::nullopt);
}

TEST_F(VpnOpenActionTest, AfterThirtySecondsTheActionGivesUpButKeepsItsRecord) {
  signInForTest("alice");
  mountRootNavigator();
  home.answer = false;  // the account does not own it as its own
  home.mount();
  await(VpnOpenAction::enqueue("42"));
  // 31 s is 62 periods. The first 60 ticks ask the home page, the next one stops the timer without
  // asking, and the last finds no timer.
  elapse(31s);
  EXPECT_EQ(home.asked.size(), static_cast<std::size_t>(VpnOpenAction::kMaxTicks));
  EXPECT_FALSE(VpnOpenAction::retrying());
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), recordFor("42", "alice")) << "for the next start";
}

TEST_F(VpnOpenActionTest, OfTwoRequestsInQuickSuccessionOnlyTheSecondSelects) {
  signInForTest("alice");
  mountRootNavigator();
  home.mount();
  // Not awaited, so the second request arrives while the first may still be writing its record.
  // The second takes over as the current action, and the first fails its currency checks from then
  // on.
  VpnOpenAction::enqueue("7").ignore();
  await(VpnOpenAction::enqueue("8"));
  elapse(2s);
  EXPECT_EQ(home.asked, std::vector<std::string>{"8"});
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), std::nullopt);
}

// Without an owner there is nobody to keep a record for, so the action goes straight to its timer
// and hands the handler an empty owner.
TEST_F(VpnOpenActionTest, SignedOutNoRecordIsWrittenButTheSelectionIsTried) {
  signOutForTest();
  mountRootNavigator();
  home.mount();
  await(VpnOpenAction::enqueue("42"));
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), std::nullopt);
  elapse(600ms);
  EXPECT_EQ(home.asked, std::vector<std::string>{"42"});
  EXPECT_EQ(home.owners, std::vector<std::string>{""});
}

TEST_F(VpnOpenActionTest, AnAccountChangeDropsTheRequest) {
  signInForTest("alice");
  mountRootNavigator();
  await(VpnOpenAction::enqueue("42"));
  // The scope captured for alice is no longer current, so the next tick stops the timer before it
  // looks at the handler.
  signInForTest("bob");
  home.mount();
  elapse(2s);
  EXPECT_TRUE(home.asked.empty());
  EXPECT_FALSE(VpnOpenAction::retrying());

  // A caller's own currency check that answers false refuses the request from the start.
  await(VpnOpenAction::enqueue("43", std::nullopt, [] { return false; }));
  elapse(1s);
  EXPECT_TRUE(home.asked.empty());
}

TEST_F(VpnOpenActionTest, AFailedAttemptEndsOnlyThatTick) {
  signInForTest("alice");
  mountRootNavigator();
  home.fail = true;
  home.mount();
  await(VpnOpenAction::enqueue("42"));
  // 1100 ms holds the ticks at 500 and 1000 ms. The second attempt shows that a failed one frees
  // its place for the next tick, and the error is logged instead of reaching the unhandled list.
  elapse(1100ms);
  EXPECT_EQ(home.asked.size(), 2u) << "tried again at the next tick";
  home.fail = false;
  elapse(500ms);
  EXPECT_EQ(home.asked.size(), 3u);
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), std::nullopt);
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(VpnOpenActionTest, ASelectionWhoseRecordWasReplacedNeitherRemovesItNorLeavesTheScreen) {
  signInForTest("alice");
  mountRootNavigator();
  openSecondScreen();
  await(VpnOpenAction::enqueue("42"));
  // Written straight into the preferences without a new enqueue, so the action for 42 is still
  // current. The home page selects 42, but the removal finds a different record and answers false,
  // which ends the attempt before the return to the first screen.
  store(VpnOpenAction::kPendingKey, recordFor("9", "alice"));  // a newer request's record
  home.mount();
  elapse(600ms);
  EXPECT_EQ(home.asked, std::vector<std::string>{"42"});
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), recordFor("9", "alice"));
  EXPECT_EQ(screens(), 2u);
  EXPECT_TRUE(VpnOpenAction::retrying()) << "the timer keeps trying";
}

TEST_F(VpnOpenActionTest, ARestartReissuesTheOwnersRecord) {
  signInForTest("alice");
  await(VpnOpenAction::enqueue("42"));
  elapse(1s);  // the home page never came

  restart();
  await(VpnOpenAction::restore());
  EXPECT_TRUE(VpnOpenAction::retrying());
  mountRootNavigator();
  home.mount();
  elapse(600ms);
  EXPECT_EQ(home.asked, std::vector<std::string>{"42"});
  EXPECT_EQ(stored(VpnOpenAction::kPendingKey), std::nullopt);

  // The selection removed the record, so a second restart has nothing to issue again.
  restart();
  await(VpnOpenAction::restore());
  EXPECT_FALSE(VpnOpenAction::retrying()) << "nothing left to restore";
}

TEST_F(VpnOpenActionTest, OnlyAnExactRecordOfTheCurrentOwnerIsRestored) {
  signInForTest("alice");
  mountRootNavigator();
  home.mount();
  // Beside wrong shapes and a foreign owner there are some less obvious cases: "042" has the right
  // shape but is refused as a service id when issued, a repeated "owner" and text after the object
  // do not count as a record, and 10000 braces exceed the 4096 bytes that are read.
  const std::string cases[] = {
      R"({"id":"42","owner":"alice","extra":1})",
      R"({"id":42,"owner":"alice"})",
      R"({"id":"42","owner":"bob"})",
      R"({"id":"42"})",
      R"({"id":"042","owner":"alice"})",
      R"(["42","alice"])",
      R"("42")",
      R"({"id":"42","owner":"alice","owner":"alice"})",
      R"({"id":"42","owner":"alice"} trailing)",
      "not json",
      std::string(10000, '{'),
  };
  for (const std::string& record : cases) {
    store(VpnOpenAction::kPendingKey, record);
    restart();
    await(VpnOpenAction::restore());
    // Long enough for a first tick, so a record restored by mistake would reach the mounted home
    // page and show in asked.
    elapse(600ms);
    EXPECT_FALSE(VpnOpenAction::retrying()) << record.substr(0, 60);
  }
  EXPECT_TRUE(home.asked.empty());

  // The same steps with an exact record do select, which proves that the cases above were stopped
  // by their records and not by the setup.
  store(VpnOpenAction::kPendingKey, recordFor("42", "alice"));
  restart();
  await(VpnOpenAction::restore());
  elapse(600ms);
  EXPECT_EQ(home.asked, std::vector<std::string>{"42"});
}

TEST_F(VpnOpenActionTest, SignedOutNothingIsRestored) {
  // The empty owner equals that of the signed-out state, so the comparison of owners alone would
  // let this record through; restore has to stop on the empty owner itself.
  store(VpnOpenAction::kPendingKey, recordFor("42", ""));
  signOutForTest();
  await(VpnOpenAction::restore());
  EXPECT_FALSE(VpnOpenAction::retrying());
}

TEST(OwnedVpnOpenTargetTest, ExactlyOneOwnServiceMustHaveTheId) {
  EXPECT_EQ(ownedVpnOpenTarget("4", {"3", "4"}), "4");
  EXPECT_EQ(ownedVpnOpenTarget("4", {"3"}), std::nullopt);
  // An id listed twice is ambiguous and gives no target, just like one that is missing.
  EXPECT_EQ(ownedVpnOpenTarget("4", {"4", "4"}), std::nullopt);
  EXPECT_EQ(ownedVpnOpenTarget("4", {}), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
