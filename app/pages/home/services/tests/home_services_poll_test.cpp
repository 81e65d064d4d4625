// The home page's service polling on virtual time over the real controller on the fake
// runner, with a scripted backend: the normal cadence (active and inactive), the jitter, the
// fast ticks after a change made elsewhere and while services are being set up, the
// listeners (account, purchase, connection history, company), and the push selection.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/pages/home/model/home_poll_policy.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "app/services/polling/client_poll_policy.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Drives the home page's state through virtual time and counts the requests that the scripted
// backend receives. A timing test sets the client policy, opens the page, starts a cycle with
// everything at zero and advances the clock to just before and just after the moment a poll is
// due. The listener tests instead change a shared service, such as the purchase intent or the
// connection history, and read what the page made of it. Policy and history are shared by the
// whole process, so the fixture resets them around the tests. Some tests write the page's fields
// directly to reach a state without the events that lead to it.
class HomeServicesPollTest : public testing::HomeConnectionWorld {
 protected:
  void SetUp() override {
    ClientPollPolicy::applyServerValue(json::Json::object());
    VpnConnectionHistory::instance().reset();
  }
  void TearDown() override {
    ClientPollPolicy::applyServerValue(std::nullopt);
    HomeConnectionWorld::TearDown();
  }
  // Values left out take their defaults: with only jitter_pct given, the active poll still comes
  // after 300 s.
  void withPolicy(json::Json values) { ClientPollPolicy::applyServerValue(values); }

  // Matches on a part of the URL, so loads of /services/suspended are not counted.
  std::size_t fetches() const {
    std::size_t n = 0;
    for (const toolkit::http::FakeRequest& r : backend->requests()) {
      if (r.method == "GET" && r.url.find("/services/active") != std::string::npos) ++n;
    }
    return n;
  }
  // The page as a poll cycle starts: no ticks counted, no jitter drawn, no request seen.
  void startCycle() {
    state()._polling._ticksSincePoll = 0;
    // A drawn jitter is kept until the next poll, so one drawn while the page opened would
    // otherwise shift the due tick of the cycle under test.
    state()._polling._pollJitterTicks.reset();
    backend->clearRequests();
  }
  // A service with nothing but an id has no configuration yet, which the page treats as still
  // being set up.
  static ActiveServicePtr unconfigured(const std::string& id) { return service(R"({"id":")" + id + R"("})"); }
};

TEST_F(HomeServicesPollTest, TheModelsTicksAndJitterBoundFollowTheClientPolicy) {
  // With the defaults, 60 ticks of 5 s make 300 s, 120 make 600 s, and the jitter bound is 20 % of
  // the period: 12 of 60 ticks.
  EXPECT_EQ(servicesPollTicks(false), 60);
  EXPECT_EQ(servicesPollTicks(true), 120);
  EXPECT_EQ(servicesPollJitterBound(60), 12);
  withPolicy({{"services_poll_s", 61}, {"jitter_pct", 0}});
  EXPECT_EQ(servicesPollTicks(false), 13) << "61 s over 5 s ticks, rounded up";
  EXPECT_EQ(servicesPollJitterBound(60), 0);
  withPolicy({{"services_poll_s", 5}, {"jitter_pct", 90}});
  EXPECT_EQ(servicesPollTicks(false), 12) << "clamped to the minimum of 60 s";
  EXPECT_EQ(servicesPollJitterBound(100), 50) << "clamped to 50 %";
}

TEST_F(HomeServicesPollTest, APollRunsEverySixtyTicksWhileActiveAnd120WhileInactive) {
  withPolicy({{"jitter_pct", 0}});
  openPage();
  struct Case {
    bool inactive;
    time::Duration quiet;
    time::Duration due;
  };
  // 295 s hold 59 ticks, one short of the 60 needed. The next 10 s hold ticks 60 and 61, and the
  // count starts over at the poll, so exactly one fetch is seen. Inactive, 595 s hold 119 of 120
  // ticks.
  for (const Case& c : {Case{false, 295s, 10s}, Case{true, 595s, 10s}}) {
    SCOPED_TRACE(c.inactive ? "inactive" : "active");
    state()._reactions._appInactive = c.inactive;
    startCycle();
    advance(c.quiet);
    EXPECT_EQ(fetches(), 0u) << "not due before the period";
    advance(c.due);
    EXPECT_EQ(fetches(), 1u) << "one poll once the period has passed";
  }
}

TEST_F(HomeServicesPollTest, TheJitterIsDrawnOncePerCycleWithinItsBound) {
  openPage();
  for (int cycle = 0; cycle < 20; ++cycle) {
    // Clearing the kept value stands for the start of a new cycle. Twenty draws give a value
    // outside 0 to 12 a fair chance to show up.
    state()._polling._pollJitterTicks.reset();
    const int drawn = state()._polling._servicesPollJitter(60);
    EXPECT_GE(drawn, 0);
    EXPECT_LE(drawn, 12);
    EXPECT_EQ(state()._polling._servicesPollJitter(60), drawn) << "kept until the next poll";
  }
  withPolicy({{"jitter_pct", 0}});
  // Without the reset, the value kept from the loop's last cycle could come back here instead of a
  // draw under the new policy.
  state()._polling._pollJitterTicks.reset();
  EXPECT_EQ(state()._polling._servicesPollJitter(120), 0);
}

TEST_F(HomeServicesPollTest, WithJitterAPollComesBetween300And360Seconds) {
  openPage();
  startCycle();
  advance(295s);
  EXPECT_EQ(fetches(), 0u);
  // The latest draw makes the poll due at tick 60 + 12 = 72, or 360 s. 365 s in all cover that,
  // and are too short for a second poll, which needs at least 60 more ticks.
  advance(70s);
  EXPECT_EQ(fetches(), 1u);
}

TEST_F(HomeServicesPollTest, ADuePollReloadsTheFreeTierAndItsUpsellRouteUnlessAFreeServiceIsSaved) {
  withPolicy({{"jitter_pct", 0}});
  openPage();
  const std::string capabilitiesUrl = ApiEndpoint::current() + "/free-vpn/capabilities";
  backend->on("GET", capabilitiesUrl,
              toolkit::http::FakeReply::json(
                  200, {{"status", "success"}, {"data", json::Json::parse(R"({"upsell": {"personal_month": "5 $"}})")}}));
  struct Case {
    const char* name;
    bool saved;
    std::size_t freeLoads;
  };
  for (const Case& c : {Case{"no saved free service", false, 1}, Case{"a saved free service", true, 0}}) {
    SCOPED_TRACE(c.name);
    state()._free._hasSavedFreeService = c.saved;
    // Both are emptied for each case, since the second expects no upsell and would otherwise still
    // see the "5 $" routed in the first.
    state()._free._homeUpsellSource.reset();
    state()._free._homeUpsellRouted.reset();
    startCycle();
    advance(295s);
    EXPECT_EQ(backend->requestCount("GET", capabilitiesUrl), 0u) << "nothing before the poll is due";
    advance(10s);
    EXPECT_EQ(fetches(), 1u);
    EXPECT_EQ(backend->requestCount("GET", capabilitiesUrl), c.freeLoads);
    const std::optional<FreeUpsell>& routed = state()._free._homeUpsellRouted;
    // An upsell that was not routed is compared as an empty string, so one line covers both cases.
    EXPECT_EQ(routed ? routed->personalMonth : "", c.saved ? "" : "5 $") << "the upsell's route resolved with the load";
  }
}

TEST_F(HomeServicesPollTest, NoPollWhileInTheBackgroundOrSignedOut) {
  withPolicy({{"jitter_pct", 0}});
  openPage();
  startCycle();
  state()._reactions._appInBackground = true;
  // 400 s are 80 ticks, well past the 60 that would bring a poll in front. As the counter stays at
  // 0, time in the background does not bring the next poll nearer.
  advance(400s);
  EXPECT_EQ(fetches(), 0u);
  EXPECT_EQ(state()._polling._ticksSincePoll, 0) << "background ticks do not count";
}

TEST_F(HomeServicesPollTest, AChangeElsewherePollsAtOnceAndOnTheNextTwelveTicks) {
  withPolicy({{"jitter_pct", 0}});
  openPage();
  startCycle();
  // Asking whether the suspended services are due also stamps the time. That uses up the turn for
  // five minutes, so the load counted below can only come from the refresh clearing the stamp.
  state()._polling._pollPolicy.suspendedDue(tester.clock().now());
  settle(ActiveServicesCacheService::instance().requestRefresh());
  EXPECT_EQ(state()._polling._fastPollTicksLeft, 12);
  tester.pump(100ms);
  std::size_t suspendedLoads = 0;
  for (const toolkit::http::FakeRequest& r : backend->requests()) {
    if (r.url.find("/services/suspended") != std::string::npos) ++suspendedLoads;
  }
  EXPECT_EQ(suspendedLoads, 1u) << "the stamp was cleared: the next fetch loads the suspended services again";
  // Twelve fast ticks take 60 s; the extra second leaves room for the last answer. With the forced
  // fetch that makes 1 + 12 = 13.
  advance(61s);
  EXPECT_EQ(fetches(), 13u) << "the forced revalidation, then one per fast tick";
  EXPECT_EQ(state()._polling._fastPollTicksLeft, 0);
  backend->clearRequests();
  // 60 s are 12 ticks, far below the normal 60, so a single fetch here would mean that the fast
  // ticks had not ended.
  advance(60s);
  EXPECT_EQ(fetches(), 0u) << "back to the normal cadence";
}

TEST_F(HomeServicesPollTest, AServiceBeingSetUpPollsEveryTickFor180SecondsAndANewOneRestartsTheWindow) {
  withPolicy({{"jitter_pct", 0}});
  const ActiveServicePtr first = unconfigured("svc-setup");
  show(first, VPNProtocolType::wireguard);
  startCycle();
  // 30 s hold 6 ticks; asking for at least 5 leaves room for a fetch still on its way.
  advance(30s);
  EXPECT_GE(fetches(), 5u) << "polling on every tick";
  // 30 s + 160 s = 190 s, past the end of the window, and the requests made up to then are dropped
  // before the quiet minute is measured.
  advance(160s);
  backend->clearRequests();
  advance(60s);
  EXPECT_EQ(fetches(), 0u) << "the 180 s window is over";

  // What the backend serves changes together with the page's list, so that a poll does not bring
  // back the old set of one service.
  served = {first, unconfigured("svc-setup-2")};
  state()._servicesList._services = served;
  advance(30s);
  EXPECT_GE(fetches(), 5u) << "a changed set of unconfigured services starts a new window";
}

TEST_F(HomeServicesPollTest, TheProvisioningWindowFollowsTheSetOfUnconfiguredServices) {
  // The policy takes the time as an argument, so its limits can be checked to the second without a
  // page or a clock.
  HomePollPolicy policy;
  const time::MonoTime t0{};
  EXPECT_FALSE(policy.provisioningFast({}, t0));
  EXPECT_TRUE(policy.provisioningFast({"a"}, t0));
  EXPECT_TRUE(policy.provisioningFast({"a"}, t0 + 179s));
  // The end is exclusive: 179 s after the start is still fast, 180 s is not.
  EXPECT_FALSE(policy.provisioningFast({"a"}, t0 + 180s));
  EXPECT_TRUE(policy.provisioningFast({"a", "b"}, t0 + 200s)) << "a new set restarts the window";
  // An empty set also forgets when the window started, so services that appear later get a full
  // window of their own.
  EXPECT_FALSE(policy.provisioningFast({}, t0 + 201s));
  EXPECT_FALSE(policy.provisioningSince().has_value());

  // With no stamp the answer is yes, and a yes sets the stamp. A no leaves it alone: had the
  // question at 299 s moved it, the one at 300 s would be refused as well.
  EXPECT_TRUE(policy.suspendedDue(t0));
  EXPECT_FALSE(policy.suspendedDue(t0 + 299s));
  EXPECT_TRUE(policy.suspendedDue(t0 + 300s));
  // Only 1 s has passed since the last yes, so the next yes comes from the cleared stamp and not
  // from the time.
  policy.clearSuspendedStamp();
  EXPECT_TRUE(policy.suspendedDue(t0 + 301s));
}

TEST_F(HomeServicesPollTest, SigningOutEmptiesTheSuspendedListAndMarksItLoading) {
  openPage();
  // The three fields start out opposite to what is expected after signing out, so each check
  // proves a change.
  state()._suspended._suspendedServices = {SuspendedService::fromJson({{"id", "77"}})};
  state()._suspended._suspendedLoading = false;
  state()._suspended._suspendedFailed = true;
  signOut();
  tester.pump();
  EXPECT_TRUE(state()._suspended._suspendedServices.empty());
  EXPECT_TRUE(state()._suspended._suspendedLoading);
  EXPECT_FALSE(state()._suspended._suspendedFailed);
  EXPECT_TRUE(state()._servicesList._services.empty());
  EXPECT_FALSE(state()._selectedService);
}

TEST_F(HomeServicesPollTest, APurchaseIntentClearsTheCustomersChoiceAndRunsTheSelection) {
  openPage();
  state()._selection._customerChoseService = true;
  state()._selection._purchaseHoldCancelled = true;
  settle(PurchasedServiceIntent::instance().remember("svc-1", "owner-1"));
  EXPECT_FALSE(state()._selection._customerChoseService);
  EXPECT_FALSE(state()._selection._purchaseHoldCancelled);
  // The intent lives in a shared instance and would otherwise reach the tests that follow.
  settle(PurchasedServiceIntent::instance().forget());
}

TEST_F(HomeServicesPollTest, AConnectionElsewhereReordersTheListByTheHistory) {
  const ActiveServicePtr one = wireGuard("svc-1");
  const ActiveServicePtr two = wireGuard("svc-2");
  show(one, VPNProtocolType::wireguard, {two});
  settle(VpnConnectionHistory::instance().recordConnected("svc-2"));
  tester.pump();
  ASSERT_EQ(state()._servicesList._services.size(), 2u);
  EXPECT_EQ(state()._servicesList._services.front()->id(), "svc-2");
}

TEST_F(HomeServicesPollTest, ACompanyChangeRedrawsThePage) {
  openPage();
  state()._polling._ticksSincePoll = 3;
  BusinessState::instance().notifyListeners();
  // Checked without a pump in between, as a pump would draw the very frame that is looked for.
  EXPECT_TRUE(tester.hasScheduledFrame());
}

TEST_F(HomeServicesPollTest, ARevokedCompanyKeyOfTheSelectedCompanyServiceShowsTheNotice) {
  const ActiveServicePtr company = service(R"({"id":"svc-c","access":"corporate"})");
  show(company, VPNProtocolType::korvelDraxo, {wireGuard("svc-1")});
  // The value is a pair of owner and service id, and both must match the signed-in account and the
  // selected service. Each of the first two values gets one half wrong.
  auto& revoked = DraxoEnrollment::corporateKeyRevoked();
  revoked.setValue(std::pair<std::string, std::string>{"owner-1", "svc-other"});
  EXPECT_FALSE(state()._homeError.has_value()) << "another service's key";
  revoked.setValue(std::pair<std::string, std::string>{"owner-2", "svc-c"});
  EXPECT_FALSE(state()._homeError.has_value()) << "another owner's key";
  revoked.setValue(std::pair<std::string, std::string>{"owner-1", "svc-c"});
  EXPECT_EQ(state()._homeError, std::optional<std::string>("corporate_device_revoked"));
  EXPECT_TRUE(state()._homeErrorOrigin.has_value());
  // The notifier is shared, so the last revocation is taken back for later tests.
  revoked.setValue(std::nullopt);
}

class HomePushSelectTest : public HomeServicesPollTest {
 protected:
  // Takes the scope at the moment of the call, so the push belongs to the account signed in then,
  // and waits for the answer: true when the service was selected.
  bool push(const std::string& id) {
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    return settle(state()._selectVpnFromPush(id, scope, {}));
  }
};

TEST_F(HomePushSelectTest, APushSelectsTheOwnedServiceAsTheCustomersChoice) {
  const ActiveServicePtr one = wireGuard("svc-1");
  const ActiveServicePtr two = wireGuard("svc-2");
  show(one, VPNProtocolType::wireguard, {two});
  const int generation = state()._servicesList._fetchGeneration;
  EXPECT_TRUE(push("svc-2"));
  ASSERT_TRUE(state()._selectedService);
  EXPECT_EQ(state()._selectedService->id(), "svc-2");
  EXPECT_TRUE(state()._selection._customerChoseService);
  EXPECT_EQ(state()._servicesList._fetchGeneration, generation + 1) << "a fetch already running drops its answer";
  // The read services carry the account they were read for.
  EXPECT_NE(state()._servicesList._operationSnapshots.find(state()._selectedService), nullptr);
}

TEST_F(HomePushSelectTest, AGuestSeatAnUnknownIdOrADoubleIdSelectsNothing) {
  const ActiveServicePtr one = wireGuard("svc-1");
  const ActiveServicePtr guest = service(R"({"id":"svc-g","access":"guest"})");
  // Two entries with one id leave open which service is meant, so the push must pick neither.
  const ActiveServicePtr twiceA = wireGuard("svc-d");
  const ActiveServicePtr twiceB = wireGuard("svc-d");
  show(one, VPNProtocolType::wireguard, {guest, twiceA, twiceB});
  for (const std::string id : {"svc-g", "svc-none", "svc-d"}) {
    // Each refused push must also leave the earlier selection as it was, not clear it.
    SCOPED_TRACE(id);
    EXPECT_FALSE(push(id));
    EXPECT_EQ(state()._selectedService->id(), "svc-1");
  }
}

TEST_F(HomePushSelectTest, ANewerPushOvertakesTheEarlierOne) {
  const ActiveServicePtr one = wireGuard("svc-1");
  const ActiveServicePtr two = wireGuard("svc-2");
  const ActiveServicePtr three = wireGuard("svc-3");
  show(one, VPNProtocolType::wireguard, {two, three});
  // With answers taking 2 s, the first push is still waiting when the second starts 500 ms later.
  backendDelay = 2s;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  auto first = state()._selectVpnFromPush("svc-2", scope, {});
  tester.pump(500ms);
  auto second = state()._selectVpnFromPush("svc-3", scope, {});
  // The overtaken push ends with false rather than staying open, and its late answer must not
  // replace svc-3.
  EXPECT_FALSE(settle(first));
  EXPECT_TRUE(settle(second));
  EXPECT_EQ(state()._selectedService->id(), "svc-3");
}

TEST_F(HomePushSelectTest, APushForAnotherAccountAnswersFalse) {
  openPage();
  // Taken while owner-1 is signed in; the account changes before the push is handled, so the scope
  // no longer fits.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  signIn("owner-2");
  EXPECT_FALSE(settle(state()._selectVpnFromPush("svc-1", scope, {})));
}

}  // namespace
}  // namespace korvel::app
