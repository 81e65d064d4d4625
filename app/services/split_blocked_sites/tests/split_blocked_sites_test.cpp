// The blocked history through the runner's Draxo channel (the fake runner): "[]" before the
// core is loaded, the core's history once a connect loaded it, clearing it, and the replies
// that give no history at all; the choice of blocked-site notifications per account.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_blocked_sites/split_blocked_sites.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"
#include "platform/toolkit/channels/method_channel.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

namespace channels = toolkit::channels;
using korvel::testing::fakes::FakeRunner;
using Reply = korvel::testing::fakes::Reply;

// The second event has an empty rule, which must read as its host.
const std::string kHistory =
    R"([{"seq":2,"at":"2026-12-28T10:00:05+01:00","host":"ads.example","rule":"example","port":443,"page":false,"count":3},)"
    R"({"seq":1,"at":"2026-12-28T09:59:00+01:00","host":"tracker.example","rule":"","port":0,"page":true}])";

// Points the static SplitBlockedSites at a fake runner and signs in one account, so each test
// starts with a working channel and an owner for the preferences.
class SplitBlockedSitesTest : public testing::AppLoopTest {
 protected:
  SplitBlockedSitesTest() {
    MyAPI::reset();
    SplitBlockedSites::configure({.messenger = &runner.appMessenger()});
    testing::signInForTest("owner-1");
  }
  // Pending work runs out first, while the runner is still configured. The configuration is then
  // emptied because the process-wide state outlives the runner member and would otherwise keep a
  // pointer to its messenger. The unhandled errors are checked last, so they include those raised
  // while draining.
  ~SplitBlockedSitesTest() override {
    executor.runUntilIdle();
    SplitBlockedSites::configure({});
    MyAPI::reset();
    EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
  }

  // A connect as the Draxo driver sends it: the runner loads the tunnel core.
  void loadCore() {
    // The arguments are mere fillers for a connect. A failed ASSERT here leaves only this helper,
    // not the test that called it.
    const channels::MethodChannel draxo(SplitBlockedSites::kChannel, runner.appMessenger());
    channels::EncodableMap args;
    args.set("profile", std::string("profile"));
    args.set("trust_roots", std::string("roots"));
    args.set("seed", std::string("seed"));
    ASSERT_TRUE(await(draxo.invokeMethod("connect", channels::EncodableValue(args))).isSuccess());
    ASSERT_TRUE(runner.draxo.coreLoaded());
  }

  std::vector<BlockedSite> fetch() { return await(SplitBlockedSites::fetch()); }

  FakeRunner runner{executor};
};

// Follows one history through its stages: an unloaded core answers with an empty list, a loaded
// one with two events, a cleared one with none again. The availability is "available" even for the
// empty lists, since it depends on getting a text and not on its content.
TEST_F(SplitBlockedSitesTest, TheCoresHistoryComesOverTheChannelAndIsClearedThere) {
  runner.draxo.blockedEvents = kHistory;
  EXPECT_TRUE(fetch().empty()) << "the runner answers [] while the core is not loaded";
  EXPECT_EQ(SplitBlockedSites::lastAvailability(), "available") << "an answer makes the history available";

  loadCore();
  const std::vector<BlockedSite> sites = fetch();
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[0].host, "ads.example");
  EXPECT_EQ(sites[0].count, 3);
  EXPECT_EQ(sites[1].rule, "tracker.example");
  EXPECT_TRUE(sites[1].page);
  // One call from before the core was loaded and one from after: each fetch asks the runner anew.
  EXPECT_EQ(runner.draxo.calls("blockedEvents").size(), 2u);

  await(SplitBlockedSites::clear());
  EXPECT_EQ(runner.draxo.calls("clearBlockedEvents").size(), 1u);
  EXPECT_TRUE(runner.draxo.calls("clearBlockedEvents")[0].arguments.isNull()) << "sent without arguments";
  EXPECT_TRUE(fetch().empty());
  EXPECT_EQ(SplitBlockedSites::lastAvailability(), "available");
}

// None of these replies gives a text, so fetch falls back to the start's own availability, which
// is "unavailable" in this setup. A reply of true is a success on the channel, yet only a clear
// accepts a bool.
TEST_F(SplitBlockedSitesTest, NoHistoryFromTheRunnerLeavesTheStartsAvailability) {
  struct Case {
    const char* name;
    std::vector<Reply> replies;
  };
  const std::vector<Case> cases = {
      {"not implemented", {Reply::notImplemented()}},
      {"an error", {Reply::error("CORE_BUSY", "busy")}},
      {"not a text", {Reply::value(channels::EncodableValue(true))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runner.draxo.script("blockedEvents", c.replies);
    EXPECT_TRUE(fetch().empty());
    EXPECT_EQ(SplitBlockedSites::lastAvailability(), BlockedOsNotifications::availability().value());
    EXPECT_EQ(SplitBlockedSites::lastAvailability(), "unavailable");
  }
  // With a null messenger no channel is built at all; the result has to match that of a runner
  // that gives no text.
  SplitBlockedSites::configure({});
  EXPECT_TRUE(fetch().empty()) << "no runner at all";
  EXPECT_EQ(SplitBlockedSites::lastAvailability(), "unavailable");
}

// An unimplemented method gives no answer, which clear turns into an error instead of finishing
// quietly. The future is settled so that its error can be looked at here.
TEST_F(SplitBlockedSitesTest, AClearTheRunnerDidNotConfirmFails) {
  runner.draxo.script("clearBlockedEvents", {Reply::notImplemented()});
  toolkit::async::Future<void> clearing = settle(SplitBlockedSites::clear());
  EXPECT_TRUE(clearing.hasError());
  clearing.ignore();
}

// Walks through two accounts and a signed-out state over the same preferences. A choice is stored
// under a key ending in the account, and that key goes before the plain "split_block_notify",
// which serves accounts without a choice of their own.
TEST_F(SplitBlockedSitesTest, TheNotificationsChoiceIsKeptPerAccount) {
  EXPECT_TRUE(await(SplitBlockedSites::notificationsOn())) << "on when nothing is stored";
  await(SplitBlockedSites::setNotifications(false));
  EXPECT_FALSE(await(SplitBlockedSites::notificationsOn()));
  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  EXPECT_EQ(prefs->getBool("split_block_notify.owner.v1.owner.owner-1"), false);
  EXPECT_FALSE(prefs->containsKey("split_block_notify")) << "the older whole-app key is only read";

  testing::signInForTest("owner-2");
  await(prefs->setBool("split_block_notify", true));
  EXPECT_TRUE(await(SplitBlockedSites::notificationsOn())) << "another account reads the plain key";
  // Stored for owner-2 only: owner-1 must still read the false it chose earlier, although the
  // plain key holds true.
  await(SplitBlockedSites::setNotifications(true));
  testing::signInForTest("owner-1");
  EXPECT_FALSE(await(SplitBlockedSites::notificationsOn())) << "the scoped key wins";

  testing::signOutForTest();
  // The plain key still holds true at this point, so the false comes from being signed out and not
  // from a stored value.
  EXPECT_FALSE(await(SplitBlockedSites::notificationsOn())) << "nothing may be stored while signed out";
  toolkit::async::Future<void> refused = settle(SplitBlockedSites::setNotifications(true));
  EXPECT_TRUE(refused.hasError());
  refused.ignore();
}

}  // namespace
}  // namespace korvel::app
