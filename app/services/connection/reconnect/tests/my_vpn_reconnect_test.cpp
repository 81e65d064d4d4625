// The reconnect of an active tunnel on virtual time, through the real drivers against the
// fake runner, with the account's services scripted per read: when it leaves the tunnel
// alone, how the search retries and when a missing service really stops the tunnel, the
// kind it chooses, the switch under the hold, and what a newer intent leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/fakes/channels/call_arguments.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;
using List = DataOrFailure<ActiveServiceList>;
using Hold = ReconnectHold;
using korvel::testing::fakes::Reply;

// Has to match the id tellServiceGone posts under. The missing-service cases look the notification
// up by it, so a change on one side alone makes the told case fail.
constexpr int kGoneNotification = 92020;

List listOf(ActiveServiceList services) { return List::data(std::move(services)); }
// Stands for a read that failed, as opposed to a list that arrived without the service. The
// reconnect retries after it and never counts it as proof that the service is gone.
List failedList() { return List::expected("services_http_503", std::string("services_http_503")); }

class ReconnectTest : public testing::ControllerTest {
 protected:
  // The default member initialisers at the end of the class run before this body, so api and
  // notifications already exist when they are used here.
  ReconnectTest() {
    // The tunnel's calls to the backend (its health, the polls of a tunnel that stays up) go
    // to a scripted one on virtual time that has nothing for them.
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, api));
    api->setHandler([](const toolkit::http::FakeRequest& r) {
      if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, {{"status", "success"}});
      return toolkit::http::FakeReply::json(503, json::Json::object());
    });
    signIn("owner-1");
    // The notifier is reached through static calls and outlives a single test, so it is reset
    // before this fixture's plugin goes in, and reset again in the destructor.
    LocalNotifier::reset();
    LocalNotifier::configure(notifications);
  }
  ~ReconnectTest() override {
    // Tasks still queued may use the endpoint context, the notifier or this fixture's members, so
    // they are run out before any of those is taken away.
    executor.runUntilIdle();
    LocalNotifier::reset();
    ApiEndpoint::setContext({});
  }

  // Options whose services come from `answers`, one per read (the last one repeats).
  ReconnectOptions scripted(ReconnectOptions options = {}) {
    // Replaces only getActiveServices and keeps the other options as passed. The lambda holds
    // this, so the options must not be used after the fixture is gone.
    options.getActiveServices = [this] {
      fetchedAt.push_back(clock.now());
      // The front is copied and then dropped only while another answer follows, so front() stays
      // valid as long as a test scripts at least one. With {failed, list}, read 1 fails and reads
      // 2, 3 and later all get the list.
      List next = answers.front();
      if (answers.size() > 1) answers.pop_front();
      return toolkit::async::makeReadyFuture(std::move(next));
    };
    return options;
  }

  // The service's WireGuard tunnel runs, as a connect leaves it; the runner's records start
  // afresh.
  void running(const ActiveServicePtr& service) {
    // A failed ASSERT here returns from this helper only; the calling test carries on with the
    // tunnel in whatever state it reached.
    ASSERT_TRUE(await(MyVPN::connectService(service, T::wireguard)));
    ASSERT_EQ(runner.bridge.engineState, 2);
    // The connect above left its own wireguardConnect record. With it cleared, starts() and
    // stops() count what the reconnect did and nothing earlier.
    runner.vpn.clearCalls();
    oldDriver = MyVPN::state().activeProtocol;
  }

  std::size_t stops() const { return runner.vpn.callCount("wireguardDisconnect"); }
  std::size_t starts() const { return runner.vpn.callCount("wireguardConnect"); }
  // Gives one pause fewer than there were reads: reads at 0, 2 and 4 s give {2s, 2s}. With no read
  // or a single one the loop does not run and the result is empty.
  std::vector<time::Duration> pausesBetweenReads() const {
    std::vector<time::Duration> out;
    for (std::size_t i = 1; i < fetchedAt.size(); ++i) out.push_back(fetchedAt[i] - fetchedAt[i - 1]);
    return out;
  }

  const ActiveServicePtr a = wireGuardService("svc-a");
  const ActiveServicePtr b = wireGuardService("svc-b");
  // Built from a and b, so it has to stay declared after them; members are initialised in
  // declaration order.
  std::deque<List> answers{listOf({a, b})};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> api = toolkit::http::FakeHttpAdapter::create(executor);
  std::vector<time::MonoTime> fetchedAt;
  VpnDriver oldDriver;
  std::shared_ptr<plugins::SimLocalNotifications> notifications =
      std::make_shared<plugins::SimLocalNotifications>(executor);
};

TEST_F(ReconnectTest, AServiceWhoseTunnelDoesNotRunIsLeftAloneWithoutAHold) {
  running(a);
  // Read after the connect, so the comparison below covers the reconnect call alone.
  const int revision = MyVPN::connectionRevision().value();
  // The default answers do list svc-b, so a search would have found it. The call ends earlier,
  // because the running tunnel belongs to svc-a.
  EXPECT_FALSE(await(MyVPN::reconnectIfActive("svc-b", scripted())));
  EXPECT_EQ(stops(), 0u);
  EXPECT_EQ(starts(), 0u);
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  EXPECT_TRUE(fetchedAt.empty()) << "no search for a service that does not run";
  EXPECT_EQ(MyVPN::state().activeProtocol, oldDriver);
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision);
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0) << "every lease released";
  EXPECT_TRUE(traced("reconnect of svc-b: not the running service"));
}

TEST_F(ReconnectTest, ARunningServiceIsReplacedUnderTheHoldWhichIsReleasedOnceTheNewTunnelIsUp) {
  running(a);
  EXPECT_TRUE(await(MyVPN::reconnectIfActive("svc-a", scripted({.userInitiated = true}))));
  EXPECT_EQ(stops(), 1u);
  EXPECT_EQ(starts(), 1u);
  // Compares driver objects: the service id stays svc-a, so only a different driver shows that the
  // tunnel was replaced and not merely kept.
  EXPECT_NE(MyVPN::state().activeProtocol, oldDriver);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-a");
  ASSERT_EQ(runner.hold.callCount("arm"), 1u);
  EXPECT_EQ(runner.hold.callCount("release"), 1u);
  EXPECT_FALSE(Hold::ownerToken);
  EXPECT_EQ(fetchedAt.size(), 1u);
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  EXPECT_FALSE(traced("stop refused")) << "the reconnect's own stop took the old tunnel down";
}

// A list without the service stops nothing by itself: a second read after retryDelay must
// confirm it is gone. Only then is the tunnel stopped and the user told.
struct MissingCase {
  const char* name;
  // One entry per read, with the last repeating: {other, failed} means that every read after the
  // first fails.
  std::vector<List> reads;
  // True only when the service was reconnected. A tunnel stopped because its service is gone
  // answers false, although it also counts one stop.
  bool answer;
  std::size_t stopped;
  bool told;
};

// In the second case the reads give other, a failure, then svc-a. The failure neither confirms the
// absence nor ends the search, so the third read can still lead to a reconnect.
TEST_F(ReconnectTest, AMissingServiceStopsTheTunnelOnlyWhenASecondReadConfirmsIt) {
  const ActiveServicePtr other = wireGuardService("svc-c");
  const std::vector<MissingCase> cases = {
      {"listed again on the second read: reconnected", {listOf({other}), listOf({a})}, true, 1, false},
      {"the second read fails: retried, then listed", {listOf({other}), failedList(), listOf({a})}, true, 1, false},
      {"gone on both reads: stopped and told", {listOf({other}), listOf({other})}, false, 1, true},
      {"the second read fails every time: nothing stopped", {listOf({other}), failedList()}, false, 0, false},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    running(a);
    answers.assign(c.reads.begin(), c.reads.end());
    fetchedAt.clear();
    // The notification of the third case may still be on screen during the fourth, which must show
    // none. Comparing the number shown before and after tells a new notification from an old one.
    const std::size_t shown = notifications->shown().size();
    EXPECT_EQ(await(MyVPN::reconnectIfActive("svc-a", scripted())), c.answer);
    EXPECT_EQ(stops(), c.stopped);
    EXPECT_EQ(notifications->onScreen(kGoneNotification).has_value() && notifications->shown().size() > shown, c.told);
    ASSERT_GE(pausesBetweenReads().size(), 1u);
    EXPECT_EQ(pausesBetweenReads().front(), 2s) << "the confirming read comes after retryDelay";
    // Picks the case where the absence was never confirmed: the answer is false, yet the old
    // driver must still be in place.
    if (!c.answer && c.stopped == 0) {
      EXPECT_EQ(MyVPN::state().activeProtocol, oldDriver);
      EXPECT_EQ(runner.bridge.engineState, 2) << "the tunnel goes on";
    }
    if (c.told) {
      EXPECT_EQ(runner.hold.callCount("arm"), 0u) << "a stop of a gone service arms no hold";
      EXPECT_TRUE(traced("reconnect of svc-a: the service is gone from the account, tunnel stopped"))
          << ::testing::PrintToString(traces());
      // Clears the id by hand, so the next round's connect does not begin with the gone service
      // named as active.
      MyVPN::state().activeServiceId.reset();
    }
    // A round can end with a replaced tunnel, a kept one or none, so a disconnect is asked for
    // only when a driver is left.
    if (MyVPN::state().activeProtocol) {
      ASSERT_TRUE(await(MyVPN::disconnect()));
    }
    // running() clears the vpn records but not those of the hold. Without this, an arm from one
    // round would be counted in a later one.
    runner.hold.clearCalls();
  }
}

TEST_F(ReconnectTest, AReplacementOfAnotherIdMissingFromTheListLeavesTheTunnelAlone) {
  running(a);
  answers = {listOf({a})};
  // The missing id is the replacement's and not that of the running service, so one read settles
  // it: no confirming read, no stop and no notification.
  EXPECT_FALSE(await(MyVPN::reconnectIfActive("svc-a", scripted({.replacementServiceId = "svc-b"}))));
  EXPECT_EQ(fetchedAt.size(), 1u);
  EXPECT_EQ(stops(), 0u);
  EXPECT_EQ(notifications->shown().size(), 0u);
}

TEST_F(ReconnectTest, FailedListsAreRetriedAfterRetryDelayWithoutStoppingAnything) {
  running(a);
  // The reads fall at 0, 2 and 4 s, and the third, the last that the defaults allow, finds svc-a.
  answers = {failedList(), failedList(), listOf({a})};
  EXPECT_TRUE(await(MyVPN::reconnectIfActive("svc-a", scripted())));
  EXPECT_EQ(pausesBetweenReads(), (std::vector<time::Duration>{2s, 2s}));
  EXPECT_EQ(stops(), 1u);
  EXPECT_EQ(starts(), 1u);
}

// With the defaults a service that never becomes usable costs three reads and two pauses of
// 2 s, and the old tunnel stays up.
TEST_F(ReconnectTest, AServiceThatNeverBecomesUsableCostsThreeReadsAndLeavesTheTunnelUp) {
  struct Case {
    const char* name;
    ActiveServicePtr listed;
    // Null leaves loadConfiguration empty, for the cases that must fail before a custom load
    // matters.
    std::function<toolkit::async::Future<DataOrFailure<ActiveServicePtr>>(ActiveServicePtr, VPNProtocolType)> load;
  };
  const auto failing = [](ActiveServicePtr, VPNProtocolType) {
    return toolkit::async::makeReadyFuture(DataOrFailure<ActiveServicePtr>::expected("Configuration unavailable"));
  };
  // The load itself succeeds, but what it returns is still marked as a summary. A successful load
  // is therefore not enough; the attempt counts as failed and is retried.
  const auto summaryOnly = [](ActiveServicePtr, VPNProtocolType) {
    return toolkit::async::makeReadyFuture(DataOrFailure<ActiveServicePtr>::data(
        ControllerTest::service(R"({"id":"svc-a","protocol_id":"wireguard","configuration_summary":true})")));
  };
  const Case cases[] = {
      {"failed always", wireGuardService("svc-a"), nullptr},
      {"a server operation runs",
       service(R"({"id":"svc-a","protocol_id":"wireguard","config_base64":")" + testing::base64Of(testing::kWireGuardProfile) +
               R"(","operation":{"kind":"restart"}})"),
       nullptr},
      {"no configured protocol", service(R"({"id":"svc-a"})"), nullptr},
      {"the load fails", wireGuardService("svc-a"), failing},
      {"only a summary arrives", wireGuardService("svc-a"), summaryOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    running(a);
    // The first case is recognised by its name, and its listed service is not used. Renaming it in
    // the table alone would serve a usable service, and the expected false would no longer hold.
    answers = {std::string(c.name) == "failed always" ? failedList() : listOf({c.listed})};
    fetchedAt.clear();
    EXPECT_FALSE(await(MyVPN::reconnectIfActive("svc-a", scripted({.loadConfiguration = c.load}))));
    EXPECT_EQ(pausesBetweenReads(), (std::vector<time::Duration>{2s, 2s}));
    EXPECT_EQ(stops(), 0u);
    EXPECT_EQ(runner.hold.callCount("arm"), 0u);
    EXPECT_EQ(MyVPN::state().activeProtocol, oldDriver);
    EXPECT_EQ(runner.bridge.engineState, 2);
    EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
    // The tunnel survives each round by design, so it is taken down here to let the next running()
    // connect from nothing.
    ASSERT_TRUE(await(MyVPN::disconnect()));
  }
}

// resolveProtocol asks for WireGuard in both halves, so only the split_tunneling flag can account
// for the different kind handed to the load.
TEST_F(ReconnectTest, ASplitTunnellingServiceIsAlwaysReconnectedWithDraxo) {
  running(a);
  const ActiveServicePtr split = service(R"({"id":"svc-a","protocol_id":"wireguard","split_tunneling":true,"config_base64":")" +
                                         testing::base64Of(testing::kWireGuardProfile) + R"("})");
  answers = {listOf({split})};
  std::vector<VPNProtocolType> asked;
  // With a single attempt the load runs once, so asked holds exactly one kind when it is compared
  // below.
  ReconnectOptions options = scripted({.maxAttempts = 1});
  options.resolveProtocol = [](const ActiveService&) -> std::optional<VPNProtocolType> { return T::wireguard; };
  // Records the kind and then fails, so the choice can be checked without starting a Draxo tunnel.
  // The WireGuard tunnel stays up and serves the second half.
  options.loadConfiguration = [&asked](ActiveServicePtr, VPNProtocolType kind) {
    asked.push_back(kind);
    return toolkit::async::makeReadyFuture(DataOrFailure<ActiveServicePtr>::expected("not here"));
  };
  EXPECT_FALSE(await(MyVPN::reconnectIfActive("svc-a", std::move(options))));
  EXPECT_EQ(asked, std::vector<VPNProtocolType>{T::korvelDraxo});

  // Without the flag resolveProtocol decides.
  answers = {listOf({a})};
  // The earlier options were moved into the call, so a fresh set is assigned before its callbacks
  // are filled in again.
  options = scripted({.maxAttempts = 1});
  options.resolveProtocol = [](const ActiveService&) -> std::optional<VPNProtocolType> { return T::wireguard; };
  options.loadConfiguration = [&asked](ActiveServicePtr service, VPNProtocolType kind) {
    asked.push_back(kind);
    return toolkit::async::makeReadyFuture(DataOrFailure<ActiveServicePtr>::data(std::move(service)));
  };
  EXPECT_TRUE(await(MyVPN::reconnectIfActive("svc-a", std::move(options))));
  // Looks at the last entry because asked still holds the Draxo kind from the first half.
  EXPECT_EQ(asked.back(), T::wireguard);
}

// A switch to another service: the hold goes up before the old tunnel's stop and comes down
// only after the replacement connected.
TEST_F(ReconnectTest, ASwitchToAnotherServiceArmsStopsConnectsAndReleasesInThatOrder) {
  running(a);
  // running() leaves the hold's records alone, so they are cleared here to make the counts below
  // belong to the switch.
  runner.hold.clearCalls();
  // Each step answers a little later, so the order shows in the arrival times.
  runner.hold.script("arm", {Reply::after(10ms, Reply::behave())});
  runner.vpn.script("wireguardDisconnect", {Reply::after(10ms, Reply::behave())});
  runner.vpn.script("wireguardConnect", {Reply::after(10ms, Reply::behave())});
  EXPECT_TRUE(await(MyVPN::reconnectIfActive("svc-a", scripted({.replacementServiceId = "svc-b"}))));

  // These are ASSERTs because lastCall() is dereferenced below and needs a recorded call of each
  // kind.
  ASSERT_EQ(runner.hold.callCount("arm"), 1u);
  ASSERT_EQ(stops(), 1u);
  ASSERT_EQ(starts(), 1u);
  ASSERT_EQ(runner.hold.callCount("release"), 1u);
  const time::MonoTime armed = runner.hold.lastCall("arm")->at;
  const time::MonoTime stopped = runner.vpn.lastCall("wireguardDisconnect")->at;
  const time::MonoTime connected = runner.vpn.lastCall("wireguardConnect")->at;
  const time::MonoTime released = runner.hold.lastCall("release")->at;
  // Every step answers 10 ms after it arrives. With the arm at 0 ms, a reconnect that waits for
  // each answer stops no earlier than 10 ms, connects no earlier than 20 ms and releases after 30
  // ms. Steps sent without waiting could share one arrival time and fail the strict comparison.
  EXPECT_LT(armed, stopped);
  EXPECT_LT(stopped, connected);
  EXPECT_GT(released, connected + 10ms) << "released once the replacement answered connected";
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-b");
  EXPECT_EQ(runner.bridge.engineState, 2);
  EXPECT_FALSE(traced("stop refused"));
  EXPECT_FALSE(Hold::ownerToken);
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
}

TEST_F(ReconnectTest, AUserStopDuringTheConnectPhaseSupersedesTheReconnectAndOrphansItsHold) {
  running(a);
  // The 3 s answer keeps the connect open long enough for the user's stop to land in the middle of
  // it.
  runner.vpn.script("wireguardConnect", {Reply::after(3s, Reply::behave())});
  int superseded = 0;
  ReconnectOptions options = scripted();
  options.onSuperseded = [&superseded] { ++superseded; };
  toolkit::async::Future<bool> reconnecting = MyVPN::reconnectIfActive("svc-a", std::move(options));
  // Runs just until the replacement's connect has been sent. By then the old tunnel is down, the
  // hold is up and the new tunnel has not answered yet.
  executor.advanceUntil([&] { return starts() == 1; }, 10s);
  ASSERT_EQ(starts(), 1u);
  ASSERT_TRUE(Hold::ownerToken);
  // Copied now, so the check after the reconnect can tell this same hold from one that was
  // released and armed anew.
  const int token = *Hold::ownerToken;

  // The user's stop arrives while the replacement starts; it keeps the hold for the test to
  // see what the reconnect itself leaves.
  toolkit::async::Future<bool> stopping =
      MyVPN::disconnect({.source = DisconnectSource::user, .keepReconnectHold = true});
  EXPECT_FALSE(await(reconnecting));
  // Asks for at least one call, unlike the refusal at the start of a reconnect, where exactly one
  // is expected.
  EXPECT_GE(superseded, 1);
  EXPECT_EQ(Hold::ownerToken, token) << "not released by the reconnect";
  EXPECT_TRUE(Hold::orphaned);
  EXPECT_EQ(runner.hold.callCount("release"), 0u);
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  // The user's stop has to finish first, since the watch acts on a tunnel that stays down.
  settle(stopping);
  // The orphan watch ends it once the tunnel stays down.
  executor.advanceUntil([] { return !Hold::ownerToken; }, 30s);
  EXPECT_FALSE(Hold::ownerToken);
}

TEST_F(ReconnectTest, AReconnectThatIsNotCurrentAtItsStartAnswersFalseAtOnce) {
  running(a);
  int superseded = 0;
  // One behind the present revision, so the call is stale before it begins: with the state at 4 it
  // would expect 3. It must answer before any read or stop.
  ReconnectOptions options = scripted({.expectedIntentRevision = MyVPN::state().intentRevision - 1});
  options.onSuperseded = [&superseded] { ++superseded; };
  EXPECT_FALSE(await(MyVPN::reconnectIfActive("svc-a", std::move(options))));
  EXPECT_EQ(superseded, 1);
  EXPECT_TRUE(fetchedAt.empty());
  EXPECT_EQ(stops(), 0u);
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
}

TEST_F(ReconnectTest, ACallersAttemptIsUsedAndLeftToTheCaller) {
  running(a);
  // Begun after the connect, so the attempt starts out on the running tunnel's intent and holds
  // the one lease counted here.
  const VPNConfigurationApplyAttemptPtr attempt = MyVPN::beginOwnedConfigurationApply();
  ASSERT_EQ(MyVPN::state().activeApplyLeases, 1);
  EXPECT_TRUE(await(MyVPN::reconnectIfActive("svc-a", scripted({.configurationApply = attempt}))));
  // The reconnect's own stop raises the intent revision by one, and stopOriginal passes that step
  // to the attempt through _adoptOwnIntent. Without the handover the attempt would stay on the old
  // revision and this comparison would fail.
  EXPECT_EQ(attempt->intentRevision, MyVPN::state().intentRevision) << "the attempt owns the new tunnel's intent";
  EXPECT_TRUE(attempt->isCurrent());
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 1) << "the caller's own lease stays until it finishes";
  attempt->finish();
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
}

TEST_F(ReconnectTest, WasActiveBeforeSaveSearchesWithoutARunningTunnelButHasNothingToStop) {
  MyVPN::state().activeServiceId.reset();
  ASSERT_FALSE(MyVPN::state().activeProtocol);
  // Without the flag, a service that is not running ends the call before any read. With it the
  // search runs, but there is no old driver, and stopOriginal turns such a call down before it
  // arms the hold.
  EXPECT_FALSE(await(MyVPN::reconnectIfActive("svc-a", scripted({.wasActiveBeforeSave = true}))));
  EXPECT_EQ(fetchedAt.size(), 1u) << "the replacement was searched";
  EXPECT_EQ(starts(), 0u);
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  EXPECT_FALSE(Hold::anyGateLive());
}

// Uses no fixture and so has no executor to advance: the future must be ready on return, which is
// asserted before its value is taken.
TEST(ReconnectRestore, NothingIsRestoredOnThisPlatform) {
  toolkit::async::Future<bool> restored = MyVPN::restoreOnDemandAfterFailedReconnect(T::wireguard, "svc-a");
  ASSERT_TRUE(restored.isReady());
  EXPECT_FALSE(restored.value());
}

}  // namespace
}  // namespace korvel::app
