// Configuration apply attempts: currency, leases, cancel, the bound, and the owned stop of
// the tunnel the attempt's connect started.

#include "app/services/connection/vpn_configuration_apply_attempt.h"

#include <gtest/gtest.h>

#include "app/services/connection/tests/controller_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::FakeServiceState;
using toolkit::async::Future;

// Making signIn and signOut public lets the case lambdas below call them through an
// ApplyAttemptTest reference; a protected member could not be reached that way from the class
// TEST_F derives.
class ApplyAttemptTest : public testing::ControllerTest {
 public:
  using ControllerTest::signIn;
  using ControllerTest::signOut;
};

// Each case begins a current attempt, changes one thing and expects the attempt to be no longer
// current.
TEST_F(ApplyAttemptTest, CurrencyFollowsAccountCredentialsIntentAndCaller) {
  struct Case {
    std::string name;
    bool signedInFirst;
    std::function<void(ApplyAttemptTest&)> change;
  };
  // Declared ahead of the table because the caller_gone case and the attempt's own check both hold
  // it by reference, so flipping it is seen by an attempt that already began.
  bool callerHere = true;
  const std::vector<Case> cases = {
      // Signed out, then a token is stored without the account revision moving.
      {"sign_in_without_revision", false, [](ApplyAttemptTest&) { MyAPI::accessToken = testing::accessTokenOf("a"); }},
      {"sign_out", true, [](ApplyAttemptTest& t) { t.signOut(); }},
      {"other_owner", true, [](ApplyAttemptTest& t) { t.signIn("someone-else"); }},
      {"newer_intent", true, [](ApplyAttemptTest&) { ++MyVPN::state().intentRevision; }},
      {"caller_gone", true, [&](ApplyAttemptTest&) { callerHere = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the token and the caller flag left by the case before are
    // put back first; otherwise a signed-out case would start signed in.
    MyAPI::accessToken.reset();
    callerHere = true;
    if (c.signedInFirst) signIn("owner");
    auto attempt = MyVPN::beginOwnedConfigurationApply([&]() -> std::optional<bool> { return callerHere; });
    EXPECT_TRUE(attempt->isCurrent());
    c.change(*this);
    EXPECT_FALSE(attempt->isCurrent());
    // Gives back this case's lease even though the attempt is no longer current, so the count
    // after the loop comes to 0.
    attempt->finish();
  }
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
}

// Follows the shared lease counter through 1, 2, 1 and 0: beginning an attempt takes the first
// lease, and each further one has its own release function.
TEST_F(ApplyAttemptTest, Leases) {
  auto attempt = MyVPN::beginOwnedConfigurationApply();
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 1);
  const std::function<void()> second = attempt->_lease();
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 2);
  second();
  second();
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 1) << "a release acts once";
  attempt->finish();
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  attempt->finish();
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  EXPECT_TRUE(attempt->isCurrent()) << "finish leaves the attempt usable";
  attempt->cancel();
  // Even after a cancel, _lease hands back a function that can be called, so a caller needs no
  // check before releasing.
  attempt->_lease()();
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0) << "a cancelled attempt's lease counts nothing";
}

TEST_F(ApplyAttemptTest, AdoptionAndCancel) {
  auto attempt = MyVPN::beginOwnedConfigurationApply();
  const int revision = MyVPN::state().intentRevision;
  // The revision adopted must directly follow the one before: a step of two means another intent
  // came in between, and it throws instead of taking that intent over.
  EXPECT_THROW(attempt->_adoptOwnIntent(revision, revision + 2), toolkit::async::StateError);
  EXPECT_FALSE(attempt->cancelPendingConnect()) << "nothing in flight";
  EXPECT_TRUE(attempt->isCurrent());

  // Cancel before its connect adopted a revision: the intent stays.
  auto idle = MyVPN::beginOwnedConfigurationApply();
  // With no adopted revision there is no connect to supersede, so only the attempt itself ends and
  // other work under the current intent goes on.
  idle->cancel();
  EXPECT_EQ(MyVPN::state().intentRevision, revision);
  EXPECT_FALSE(idle->isCurrent());

  // Cancel with a connect in flight supersedes it as a stop does.
  MyVPN::state().intentRevision = revision + 1;
  // The state is moved to revision + 1 first, as a connect would do, and the attempt then adopts
  // that step. With revision 4, the attempt owns 5 and the cancel below raises the intent to 6,
  // recorded as the last stop.
  attempt->_adoptOwnIntent(revision, revision + 1);
  EXPECT_TRUE(attempt->cancelPendingConnect());
  EXPECT_EQ(MyVPN::state().intentRevision, revision + 2);
  EXPECT_EQ(MyVPN::state()._lastStopRevision, revision + 2);
}

TEST_F(ApplyAttemptTest, RunIsBoundedBy65Seconds) {
  auto attempt = MyVPN::beginOwnedConfigurationApply();
  // Its future stays open until the end of the test, so the bound is the only thing that can end
  // the run.
  toolkit::async::Completer<bool> never;
  auto bounded = settle(attempt->run<bool>([&] { return never.future(); }));
  ASSERT_TRUE(bounded.hasError());
  // Rethrowing gives typed access to the message and the bound; an error of another type leaves
  // this block uncaught and fails the test.
  try {
    std::rethrow_exception(bounded.error());
  } catch (const toolkit::async::TimeoutException& e) {
    EXPECT_EQ(e.message(), VPNConfigurationApplyAttempt::kDidNotFinish);
    EXPECT_EQ(e.bound(), 65s);
  }
  // Running out of time also cancels the attempt and returns its lease, so a hung operation does
  // not keep the count raised.
  EXPECT_TRUE(attempt->cancelled);
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  auto quick = MyVPN::beginOwnedConfigurationApply();
  EXPECT_TRUE(await(quick->run<bool>([] { return toolkit::async::makeReadyFuture(true); })));
  never.complete(false);
}

TEST_F(ApplyAttemptTest, TheOwnedStopEndsTheTunnelItsConnectStartedOnce) {
  auto attempt = MyVPN::beginOwnedConfigurationApply();
  // Passing the attempt as the last argument ties the connect to it; that is what fills
  // capturedStop, which the owned stop needs.
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard, std::nullopt, true, attempt)));
  EXPECT_FALSE(attempt->inFlight) << "cleared when its connect ended";
  ASSERT_TRUE(attempt->capturedStop);
  std::optional<int> stopRevision;
  // The callback receives the intent revision the stop runs under, which lets a caller tell its
  // own stop from a later intent.
  EXPECT_TRUE(await(attempt->stopOwnedNativeAttempt([&](int n) { stopRevision = n; })));
  EXPECT_EQ(stopRevision, MyVPN::state().intentRevision);
  EXPECT_TRUE(attempt->stopIssued);
  EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::absent);
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_FALSE(MyVPN::state().nativeStartStop._nativeStopUnconfirmed) << "the stop confirmed the shutdown it marked";
  EXPECT_FALSE(await(attempt->stopOwnedNativeAttempt())) << "it acts once";
}

TEST_F(ApplyAttemptTest, TheOwnedStopStandsBackForAnotherTunnelOrAStopInFlight) {
  auto attempt = MyVPN::beginOwnedConfigurationApply();
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard, std::nullopt, true, attempt)));
  // The captured function is called directly here, so both refusals come from its own checks and
  // not from stopOwnedNativeAttempt.
  const CapturedAttemptStop stop = attempt->capturedStop;
  // Another stop is in flight: it answers false and changes nothing.
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});
  auto other = MyVPN::_beginDisconnect(DisconnectSource::app);
  // Lets the other disconnect run up to its held reply, so it is truly in flight when the captured
  // stop is tried.
  executor.runUntilIdle();
  EXPECT_FALSE(await(stop(DisconnectSource::app, nullptr)));
  EXPECT_FALSE(attempt->stopIssued);
  runner.vpn.nextHeld("wireguardDisconnect")->release();
  (void)await(other);
  // The revision moved on: no longer this attempt's tunnel.
  EXPECT_FALSE(await(stop(DisconnectSource::app, nullptr)));
  // A refused stop leaves stopIssued unset, since that flag stands for a stop really made and not
  // for a try.
  EXPECT_FALSE(attempt->stopIssued);
}

TEST_F(ApplyAttemptTest, AConnectUnderAnAttemptThatIsNoLongerCurrentDoesNothing) {
  auto attempt = MyVPN::beginOwnedConfigurationApply();
  attempt->cancel();
  // Read after the cancel, so the comparison below measures the refused connect alone.
  const int revision = MyVPN::state().intentRevision;
  EXPECT_FALSE(await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard, std::nullopt, true, attempt)));
  EXPECT_EQ(MyVPN::state().intentRevision, revision);
  // No result is recorded either, so a refused connect cannot pass for the outcome of an earlier
  // or later one.
  EXPECT_FALSE(MyVPN::state().lastConnectResult);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
}

}  // namespace
}  // namespace korvel::app
