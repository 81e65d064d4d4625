// The running Draxo session on virtual time against the fake runner channel: the renewal,
// revision and stuck-tunnel timers fire at their times, the resume re-arms them, the retire
// of the operation ends them, the renewal insists on an owned session, and the policy
// recovery's readings, clears, permits and restart admissions.

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/renewal/draxo_renewal_gate.h"
#include "app/services/draxo/renewal/draxo_running_profile.h"
#include "app/utils/testing/access_token_of.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/log/capture.h"
#include "lib/time/rfc3339.h"
#include "platform/toolkit/async/exceptions.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::Reply;
using toolkit::async::Future;

// Drives the static session state of DraxoVPNProtocol on a virtual clock while a fake runner
// answers and records the channel calls. The timer tests install a session with hold(), arm it
// with _scheduleRenewal(), advance the executor and compare the times of the recorded calls. The
// policy tests take a capture of the session, read an observation from it, then change the
// account, session, epoch or cache to see which of the two goes stale. As this state outlives a
// test object, the fixture configures it anew at the start and clears it at the end.
const std::string kOwner = "user-1";
const std::string kCompany = "jh_" + std::string(32, 'a');

class DraxoRunningSessionTest : public testing::AppLoopTest {
 public:
  DraxoRunningSessionTest() {
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf(kOwner);
    // Raised after the token is set, so whoever reacts to the new revision already finds the token
    // of kOwner.
    MyAPI::accountRevision().raise();
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    // With "connected" as the standing answer, the stuck-tunnel check stays quiet in tests that
    // script no status.
    runner.draxo.setDefault("status", Reply::value(std::string("connected")));
  }
  ~DraxoRunningSessionTest() override {
    // The pointer to the runner's messenger is dropped while the runner still exists, since
    // members are destroyed after this body. Work already queued then runs out before the account
    // state is reset.
    DraxoVPNProtocol::configure({});
    executor.runUntilIdle();
    MyAPI::reset();
  }

  // Takes a snapshot of the account revision and the operation epoch at the moment of the call.
  // Raising either one afterwards leaves the session behind the current values, which is how
  // several tests make it outdated. The stop it carries counts each time it is taken and reports
  // success at once.
  DraxoVPNProtocol::OwnedSession ownedSession(const std::string& service) {
    OwnedDraxoStop stop = [this](std::function<bool()>) {
      ++stopsTaken;
      return OwnedTunnelStop([] { return toolkit::async::makeReadyFuture(true); });
    };
    return {MyAPI::accountRevision().value(), stop, DraxoVPNProtocol::operationEpoch(), kOwner, service};
  }
  void hold(const std::string& service) {
    // The ownership check reads the member `owns` at each call, so a test can withdraw ownership
    // after the session is installed.
    DraxoVPNProtocol::_holdRunningSession(service, [this] { return owns; }, nullptr, ownedSession(service));
  }
  // When the runner was asked for its capabilities, since `from`: what every renewal asks
  // first while the app holds no operation of the running tunnel.
  std::vector<time::Duration> renewalsSince(time::MonoTime from) const {
    std::vector<time::Duration> at;
    for (const auto& call : runner.draxo.calls("capabilities")) at.push_back(call.at - from);
    return at;
  }
  void writeRunningProfile(const std::string& service, time::Duration left) {
    // The expiry is counted from the profile clock, the one that can follow an observed server
    // time, rather than from the plain wall clock.
    const time::WallTime expiry = DraxoVPNProtocol::profileClockNow() + left;
    json::Json payload = {{"credential", {{"key_id", "k1"}}}, {"expires_at", time::formatRfc3339(expiry)}};
    DraxoVPNProtocol::_rememberRunning(service, "envelope", payload);
    // Lets the work queued by the recording finish, so that a following read or resume finds the
    // profile.
    executor.runUntilIdle();
  }

  // A tunnel of the service started as one owned operation through the fake runner.
  std::shared_ptr<DraxoVPNProtocol> startTunnel(const std::string& service) {
    // The caller has to keep the returned driver: the stop belongs to the driver object that
    // started the operation, and another one would be refused.
    auto driver = std::make_shared<DraxoVPNProtocol>();
    driver->serviceId = service;
    DraxoVPNProtocol::NativeStart start{.scope = captureAccountRequestScope(MyApiAccountClient::instance())};
    start.envelope = R"({"schema_version":1,"key_id":"draxo-test-1","payload":"e30=","signature":"c2ln"})";
    start.generation = DraxoVPNProtocol::operationEpoch();
    start.payload = {{"device_id", "dev-1"}};
    start.identity = DraxoIdentity::fromSeed("key-1", crypto::Bytes(32, 7));
    EXPECT_EQ(await(driver->_startNative(std::move(start))), std::nullopt);
    return driver;
  }

  // The executor comes from the base class and therefore exists before the runner that is built on
  // it.
  korvel::testing::fakes::FakeRunner runner{executor};
  bool owns = true;
  int stopsTaken = 0;
};

TEST_F(DraxoRunningSessionTest, TheRenewalTimerFiresEveryPeriodOfTheService) {
  struct Case {
    std::string service;
    time::Duration period;
  };
  // The period follows from the form of the service id: 120 s for the "free:" id, 1800 s for the
  // "jh_" id with its 32 characters, and 21600 s for the plain number.
  const Case cases[] = {{"free:berlin", 120s}, {kCompany, 1800s}, {"1001", 21600s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    runner.draxo.clearCalls();
    const time::MonoTime start = clock.now();
    hold(c.service);
    DraxoVPNProtocol::_scheduleRenewal();
    EXPECT_TRUE(DraxoVPNProtocol::_renewalTimerActive());
    EXPECT_TRUE(DraxoVPNProtocol::_revisionTimerActive());
    EXPECT_TRUE(DraxoVPNProtocol::_stuckTimerActive());
    // For "free:berlin" this stops at 119 s, one second before the first renewal. The next advance
    // of 1 + 120 s lands exactly on 240 s, so the calls must be at 120 s and 240 s and nowhere
    // else.
    executor.advance(c.period - 1s);
    EXPECT_TRUE(renewalsSince(start).empty());
    executor.advance(1s + c.period);
    EXPECT_EQ(renewalsSince(start), (std::vector<time::Duration>{c.period, 2 * c.period}));
    EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
  }
}

TEST_F(DraxoRunningSessionTest, ATickDoesNothingOnceTheSessionIsNoLongerTheOwners) {
  hold("free:berlin");
  DraxoVPNProtocol::_scheduleRenewal();
  // Withdrawn after the timers are armed, so it is the tick itself that has to notice. The 600 s
  // that follow span five renewal periods of 120 s.
  owns = false;
  executor.advance(600s);
  // Only the emptiness of the list matters here, so the starting time passed in has no effect on
  // the result.
  EXPECT_TRUE(renewalsSince(clock.now()).empty());
  // The session itself is gone as well, not just the renewal that was skipped.
  EXPECT_EQ(DraxoVPNProtocol::renewalOf("free:berlin"), nullptr);
}

TEST_F(DraxoRunningSessionTest, ATunnelStuckConnectingIsRepairedTwoMinutesAfterItWasFirstSeen) {
  runner.draxo.setDefault("status", Reply::value(std::string("connecting")));
  // Ticks at 30 and 60 s see "connecting", 90 s "connected": the count starts again at 120 s.
  runner.draxo.script("status", {Reply::value(std::string("connecting")), Reply::value(std::string("connecting")),
                                 Reply::value(std::string("connected"))});
  const time::MonoTime start = clock.now();
  // The regular renewal of "1001" comes after 21600 s, so any capabilities call within these
  // minutes must stem from the stuck-tunnel repair.
  hold("1001");
  DraxoVPNProtocol::_scheduleRenewal();
  executor.advance(239s);
  EXPECT_TRUE(renewalsSince(start).empty());
  // The run of "connecting" that counts begins at the 120 s tick, and 120 + 120 = 240. Had the
  // "connected" answer at 90 s not reset the count, the repair would have come at 30 + 120 = 150
  // s.
  executor.advance(1s);
  EXPECT_EQ(renewalsSince(start), (std::vector<time::Duration>{240s}));
  executor.advance(119s);
  EXPECT_EQ(renewalsSince(start).size(), 1u) << "the next repair comes two minutes later at the earliest";
  // The tunnel is still "connecting", so a second repair follows 120 s after the first: 240 + 120
  // = 360.
  executor.advance(1s);
  EXPECT_EQ(renewalsSince(start), (std::vector<time::Duration>{240s, 360s}));
}

// The watch reports a running tunnel that stopped carrying traffic once, with the engine's
// last error as the reason (or "connection_lost" when it names none), and again once it is
// back; a tunnel that stays up is never reported.
TEST_F(DraxoRunningSessionTest, ATunnelThatGoesDownIsReportedWithItsReasonAndAgainWhenItIsBack) {
  log::ScopedLogCapture logs;
  // The looks come every 30 s: up at 30 s, down at 60 s, still down at 90 s, back at 120 s and
  // down again at 150 s. The metrics are fetched only when up turns to down, so the two scripted
  // metrics answers serve the looks at 60 s and 150 s.
  runner.draxo.script("status", {Reply::value(std::string("connected")), Reply::value(std::string("connecting")),
                                 Reply::value(std::string("connecting")), Reply::value(std::string("connected")),
                                 Reply::value(std::string("disconnected"))});
  runner.draxo.script("qualityMetrics",
                      {Reply::value(std::string(R"({"live":true,"last_error":"carrier failure: node unreachable"})")),
                       Reply::value(std::string(R"({"live":true})"))});
  hold("1001");
  DraxoVPNProtocol::_scheduleRenewal();
  executor.advance(30s);
  EXPECT_FALSE(logs.containsFragment("tunnel_down")) << "up at the first look";
  executor.advance(30s);
  EXPECT_TRUE(logs.contains(
      "[connection_events] tunnel_down service_id=1001 protocol=korvel-draxo reason=carrier failure: node unreachable"))
      << ::testing::PrintToString(logs.formatted());
  executor.advance(30s);
  EXPECT_EQ(runner.draxo.callCount("qualityMetrics"), 1u) << "reported once while it stays down";
  executor.advance(30s);
  // Restored with the seconds since it went down (two looks, 30 s apart, after the first).
  EXPECT_TRUE(logs.containsFragment("[connection_events] tunnel_restored service_id=1001 protocol=korvel-draxo gap_sec="))
      << ::testing::PrintToString(logs.formatted());
  // This second outage reads the metrics answer without a last_error, which gives the fallback
  // reason.
  executor.advance(30s);
  EXPECT_TRUE(logs.contains("[connection_events] tunnel_down service_id=1001 protocol=korvel-draxo reason=connection_lost"));
}

TEST_F(DraxoRunningSessionTest, TheResumeArmsTheTimersOnceAndRenewsAtOnceOnlyForAProfileAboutToExpire) {
  struct Case {
    const char* name;
    std::optional<time::Duration> left;  // none: no running profile recorded
    bool renewsAtOnce;
  };
  // The period of "free:berlin" is 120 s. A profile with 60 s left would run out before the first
  // tick and is renewed at once; one with 3 h left can wait for the timer. Without a recorded
  // profile the remaining time is unknown, and that also counts as due.
  const Case cases[] = {{"a profile that lasts", 3h, false},
                        {"a profile that expires within one period", 60s, true},
                        {"no running profile", std::nullopt, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share static state. A session left running by one case would make the next resume
    // answer false, and the profile recorded by the second case must not be found by the third.
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    Preferences::setStorage(nullptr);
    if (c.left) writeRunningProfile("free:berlin", *c.left);
    runner.draxo.clearCalls();
    const time::MonoTime start = clock.now();
    OwnedDraxoStop stop = ownedSession("free:berlin").stop;
    EXPECT_TRUE(await(DraxoVPNProtocol::resumeRenewal("free:berlin", stop, [this] { return owns; }, nullptr)));
    EXPECT_TRUE(DraxoVPNProtocol::_renewalTimerActive());
    ASSERT_NE(DraxoVPNProtocol::renewalOf("free:berlin"), nullptr);
    // The immediate renewal is not awaited by the resume, so the queued work has to run before its
    // call can be counted.
    executor.runUntilIdle();
    EXPECT_EQ(renewalsSince(start).size(), c.renewsAtOnce ? 1u : 0u);

    EXPECT_FALSE(await(DraxoVPNProtocol::resumeRenewal("free:berlin", stop, [this] { return owns; }, nullptr)))
        << "the timers already run for the service";
    EXPECT_FALSE(await(DraxoVPNProtocol::resumeRenewal("free:paris", stop, [this] { return owns; }, nullptr)))
        << "another service runs";
    executor.advance(120s);
    // The last entry is compared because a case that renews at once already has a call at 0 s in
    // front of the one at 120 s.
    EXPECT_EQ(renewalsSince(start).back(), 120s) << "the timer was not restarted by the second resume";
  }
}

TEST_F(DraxoRunningSessionTest, TheResumeRefusesWhatItCannotOwn) {
  struct Case {
    const char* name;
    std::string service;
    std::string status;
    bool current;
  };
  // Each row fails one condition: a service id that is not empty, an engine that is not
  // disconnected, and an ownership check that answers true.
  const Case cases[] = {{"no service", "", "connected", true},
                        {"a disconnected engine", "1001", "disconnected", true},
                        {"an owner that moved on", "1001", "connected", false}};
  for (const Case& c : cases) {
    runner.draxo.setDefault("status", Reply::value(c.status));
    const bool current = c.current;
    EXPECT_FALSE(await(DraxoVPNProtocol::resumeRenewal(c.service, ownedSession(c.service).stop,
                                                       [current] { return current; }, nullptr)))
        << c.name;
    // A refused resume must leave no timer behind, or it would go on ticking for a session nobody
    // holds.
    EXPECT_FALSE(DraxoVPNProtocol::_renewalTimerActive()) << c.name;
  }
}

TEST_F(DraxoRunningSessionTest, TheRenewalNeedsTheOwnedSessionOfItsServiceAccountAndGeneration) {
  struct Case {
    const char* name;
    std::function<void(DraxoRunningSessionTest&)> setUp;
  };
  // Each set-up spoils one part of the match. In the second, the session is held under "1001" but
  // was made for "1002"; in the last two, the snapshot taken by hold() falls one step behind the
  // revision or the epoch.
  const Case cases[] = {
      {"no session", [](DraxoRunningSessionTest&) { DraxoVPNProtocol::_releaseRunningSession(); }},
      {"another service",
       [](DraxoRunningSessionTest& t) {
         DraxoVPNProtocol::_holdRunningSession("1001", nullptr, nullptr, t.ownedSession("1002"));
       }},
      {"another account revision",
       [](DraxoRunningSessionTest& t) {
         t.hold("1001");
         MyAPI::accountRevision().raise();
       }},
      {"a newer generation",
       [](DraxoRunningSessionTest& t) {
         t.hold("1001");
         DraxoVPNProtocol::_raiseOperationEpoch();
       }},
  };
  for (const Case& c : cases) {
    c.setUp(*this);
    Future<bool> renewed = settle(DraxoVPNProtocol::_renewCurrent("1001"));
    // A missing or foreign session is an error, unlike a renewal that merely cannot be done now,
    // which resolves to false.
    ASSERT_TRUE(renewed.hasError()) << c.name;
    EXPECT_EQ(toolkit::async::describe(renewed.error()),
              "StateError: " + std::string(DraxoVPNProtocol::kRenewalNeedsOwnedSession))
        << c.name;
  }
  EXPECT_EQ(stopsTaken, 0) << "no stop is taken for a renewal that cannot run";
  // The check comes before any engine call, so the runner is not asked to renew either.
  EXPECT_EQ(runner.draxo.callCount("renew"), 0u);
}

TEST_F(DraxoRunningSessionTest, ARunnerThatNamesOperationsIsNotRenewedWithoutTheOperation) {
  // The session is valid here, but hold() starts no native operation, so there is none for the
  // renewal to name.
  hold("1001");
  EXPECT_FALSE(await(DraxoVPNProtocol::_renewCurrent("1001")));
  // The capabilities are what tells the app that this runner wants a named operation, so this one
  // question is still asked before giving up.
  EXPECT_EQ(runner.draxo.callCount("capabilities"), 1u);
  EXPECT_EQ(runner.draxo.callCount("renew"), 0u);
  // The gate has to be free again after the refusal, otherwise it would look as if a renewal were
  // still in flight.
  EXPECT_FALSE(DraxoVPNProtocol::_renewalGate().busy());
}

TEST_F(DraxoRunningSessionTest, TheRetireOfTheOperationEndsTheSessionItsTimersAndItsRenewals) {
  const std::shared_ptr<DraxoVPNProtocol> driver = startTunnel("1001");
  // Makes sure that a native operation really runs; without one the disconnect below would have
  // nothing to retire.
  ASSERT_TRUE(DraxoVPNProtocol::_windowsOperationRecord());
  hold("1001");
  DraxoVPNProtocol::_scheduleRenewal();
  // Read before the disconnect, since the retire is expected to move the counter on.
  const std::uint64_t gateBefore = DraxoVPNProtocol::_renewalGate().counter();

  EXPECT_TRUE(await(driver->disconnect()));
  EXPECT_FALSE(DraxoVPNProtocol::_renewalTimerActive());
  EXPECT_FALSE(DraxoVPNProtocol::_revisionTimerActive());
  EXPECT_FALSE(DraxoVPNProtocol::_stuckTimerActive());
  EXPECT_EQ(DraxoVPNProtocol::renewalOf("1001"), nullptr);
  EXPECT_FALSE(DraxoVPNProtocol::_ownedSession());
  EXPECT_FALSE(DraxoVPNProtocol::_sessionService());
  EXPECT_GT(DraxoVPNProtocol::_renewalGate().counter(), gateBefore) << "a renewal in flight no longer publishes";
  const std::size_t asked = runner.draxo.callCount("status");
  // At one status look every 30 s, a surviving stuck-tunnel timer would have asked about 120 times
  // in this hour.
  executor.advance(1h);
  EXPECT_EQ(runner.draxo.callCount("status"), asked) << "no timer ticks after the retire";
}

TEST_F(DraxoRunningSessionTest, TheRevisionAfterAStartIsDueOncePerIntervalOfTheService) {
  // A positive answer also starts the interval of that service. The question at 599 s is refused
  // without starting it again, otherwise the one at 600 s would be refused too. Services are
  // counted separately, so "1002" is due while "1001" still waits.
  EXPECT_TRUE(DraxoVPNProtocol::_revisionAfterStartDue("1001"));
  executor.advance(599s);
  EXPECT_FALSE(DraxoVPNProtocol::_revisionAfterStartDue("1001"));
  EXPECT_TRUE(DraxoVPNProtocol::_revisionAfterStartDue("1002"));
  executor.advance(1s);
  EXPECT_TRUE(DraxoVPNProtocol::_revisionAfterStartDue("1001"));
}

TEST_F(DraxoRunningSessionTest, TheRunningProfileIsRecordedInThePreferences) {
  writeRunningProfile("1001", 2h);
  const std::optional<DraxoRunningProfile> read = await(loadRunningProfile());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->service, "1001");
  // Taken from the key_id inside the payload's credential object, not from the envelope.
  EXPECT_EQ(read->keyId, "k1");
  ASSERT_TRUE(read->expiresAt);
}

// ---- policy recovery

TEST_F(DraxoRunningSessionTest, ACurrentCaptureReadsUnsupportedAndAllowsRepairUntilTheAccountChanges) {
  hold("1001");
  const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy("1001");
  const DraxoPolicyRecoveryObservationPtr seen = DraxoVPNProtocol::readPolicyRecovery(capture);
  // "Unsupported" means there is no policy state to read on this platform. It does not block the
  // automatic repair, whereas "superseded" below does.
  EXPECT_EQ(seen->state(), DraxoPolicyRecoveryState::unsupported);
  EXPECT_TRUE(seen->allowsAutomaticRepair());

  MyAPI::accessToken = testing::accessTokenOf("user-2");
  MyAPI::accountRevision().raise();
  EXPECT_FALSE(capture->isCurrent());
  EXPECT_EQ(DraxoVPNProtocol::readPolicyRecovery(capture)->state(), DraxoPolicyRecoveryState::superseded);
  // The observation was made while everything was current, yet its answer changes: it is checked
  // again at each call, so an old reading cannot authorize a repair for the next account.
  EXPECT_FALSE(seen->allowsAutomaticRepair());
}

TEST_F(DraxoRunningSessionTest, ACaptureOfTheOwnedSessionGoesStaleWithIt) {
  struct Case {
    const char* name;
    std::function<void(DraxoRunningSessionTest&)> change;
  };
  // The second case installs a session with the same service, account revision and epoch. The
  // capture still goes stale, so it is bound to that particular session and not to equal values.
  const Case cases[] = {
      {"the owner let go", [](DraxoRunningSessionTest& t) { t.owns = false; }},
      {"a new session replaced it", [](DraxoRunningSessionTest& t) { t.hold("1001"); }},
      {"the session ended", [](DraxoRunningSessionTest&) { DraxoVPNProtocol::_endRunningSession(); }},
      {"a new native generation", [](DraxoRunningSessionTest&) { DraxoVPNProtocol::_raiseOperationEpoch(); }},
  };
  for (const Case& c : cases) {
    // Restores what the first case switched off, so that each case begins with a current capture.
    owns = true;
    hold("1001");
    const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy("1001");
    ASSERT_TRUE(capture->isCurrent()) << c.name;
    c.change(*this);
    EXPECT_FALSE(capture->isCurrent()) << c.name;
  }
}

TEST_F(DraxoRunningSessionTest, ACaptureSurvivesItsOwnCacheInvalidationButNoOther) {
  // The enrolment key follows the profile cache's revision, as the program wires the two.
  DraxoEnrollment::configure({.revisionFor = [](const std::string& serviceId, const std::string&) {
    const DraxoProfileCache::Revision revision = DraxoProfileCache::revisionFor(serviceId);
    return std::make_pair(static_cast<std::int64_t>(revision.generation), static_cast<std::int64_t>(revision.service));
  }});
  hold("1001");
  const DraxoPolicyRecoveryCapturePtr capture =
      DraxoVPNProtocol::capturePolicyRecovery("1001", [this] { return owns; });
  ASSERT_TRUE(capture->isCurrent());
  // An invalidation made through the capture also updates the key it expects. Otherwise a recovery
  // would make its own capture stale halfway through.
  await(DraxoVPNProtocol::_invalidateOwnedPolicyCache(capture, [] { return true; }));
  EXPECT_TRUE(capture->isCurrent()) << "its own invalidation moved the key it expects";
  EXPECT_EQ(capture->expectedEnrollmentKey(), DraxoVPNProtocol::_enrollmentKey("1001"));

  // This one goes straight to the cache, so the key moves on while the capture keeps expecting the
  // former one.
  await(DraxoProfileCache::invalidate("1001"));
  EXPECT_FALSE(capture->isCurrent()) << "someone else's invalidation";
  // The revision callback is static and would otherwise stay in force for later tests.
  DraxoEnrollment::reset();
}

TEST_F(DraxoRunningSessionTest, AClearMakesEveryEarlierReadingStaleButNotTheCapture) {
  hold("1001");
  const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy("1001");
  const DraxoPolicyRecoveryObservationPtr before = DraxoVPNProtocol::readPolicyRecovery(capture);
  // The clear affects observations, not the capture, so a new reading from the same capture is
  // valid again without capturing a second time.
  DraxoVPNProtocol::_clearPolicyRecovery();
  EXPECT_FALSE(before->allowsAutomaticRepair());
  EXPECT_TRUE(capture->isCurrent());
  EXPECT_TRUE(DraxoVPNProtocol::readPolicyRecovery(capture)->allowsAutomaticRepair());
  // Reading alone does not publish: policyRecovery() stays null although an observation was just
  // made.
  EXPECT_EQ(DraxoVPNProtocol::policyRecovery(), nullptr);

  const DraxoPolicyRecoveryObservationPtr again = DraxoVPNProtocol::readPolicyRecovery(capture);
  MyAPI::accountRevision().raise();  // the account listener clears as well
  EXPECT_FALSE(again->isCurrent());
}

TEST_F(DraxoRunningSessionTest, ThisPlatformIssuesNoRestartPermitAndConsumesNone) {
  hold("1001");
  const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy("1001");
  EXPECT_EQ(await(DraxoVPNProtocol::prepareExplicitPolicyRecoveryRestart(capture)), std::nullopt);
  // The permits are built by hand, as none is issued. Even one with a current capture and the
  // matching service is turned down, as are the one for another service and the one without a
  // capture.
  EXPECT_FALSE(DraxoVPNProtocol::_consumeRestartPermit(DraxoPolicyRecoveryRestartPermit{capture}, "1001"));
  EXPECT_FALSE(DraxoVPNProtocol::_consumeRestartPermit(DraxoPolicyRecoveryRestartPermit{capture}, "1002"));
  EXPECT_FALSE(DraxoVPNProtocol::_consumeRestartPermit(DraxoPolicyRecoveryRestartPermit{nullptr}, "1001"));
}

TEST_F(DraxoRunningSessionTest, ARefusalThatStillAllowsRepairPublishesNothing) {
  hold("1001");
  const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy("1001");
  // Reads the policy anew after a refusal and hands the result back to the caller. With repair
  // still allowed there is nothing to announce, so the published value stays null.
  const DraxoPolicyRecoveryObservationPtr fresh = DraxoVPNProtocol::_freshPolicyAfterRefusal(capture);
  EXPECT_TRUE(fresh->allowsAutomaticRepair());
  EXPECT_EQ(DraxoVPNProtocol::policyRecovery(), nullptr);

  // The capture is now stale. The caller still learns this from the returned state, but a reading
  // about a former session must not be shown as the current one.
  owns = false;
  const DraxoPolicyRecoveryObservationPtr stale = DraxoVPNProtocol::_freshPolicyAfterRefusal(capture);
  EXPECT_EQ(stale->state(), DraxoPolicyRecoveryState::superseded);
  EXPECT_EQ(DraxoVPNProtocol::policyRecovery(), nullptr) << "a superseded reading is not published";
}

TEST_F(DraxoRunningSessionTest, ARestartAdmissionNeedsTheRunningOwnedOperationOfTheCapture) {
  hold("1001");
  DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy("1001");
  // The session and the reading are both current at this point; what lacks is a native operation
  // that could be restarted.
  EXPECT_EQ(DraxoVPNProtocol::_captureOwnedPolicyRestart(DraxoVPNProtocol::readPolicyRecovery(capture)), nullptr)
      << "no operation runs";

  const std::shared_ptr<DraxoVPNProtocol> driver = startTunnel("1001");
  ASSERT_TRUE(DraxoVPNProtocol::_windowsOperationRecord());
  // Held again so that the session carries the epoch as it stands once the tunnel runs. The
  // capture has to be renewed as well, because it was bound to the replaced session.
  hold("1001");
  capture = DraxoVPNProtocol::_captureOwnedPolicy("1001");
  const DraxoPolicyRecoveryObservationPtr seen = DraxoVPNProtocol::readPolicyRecovery(capture);
  const DraxoPolicyRecoveryRestartAdmissionPtr admission = DraxoVPNProtocol::_captureOwnedPolicyRestart(seen);
  ASSERT_NE(admission, nullptr);
  // The admission keeps the very observation it was granted for, compared here as a pointer.
  EXPECT_EQ(admission->observation(), seen);

  // Its ownership check answers true, so the refusal comes from the service: the operation runs
  // "1001".
  const DraxoPolicyRecoveryCapturePtr other = DraxoVPNProtocol::capturePolicyRecovery("1002", [] { return true; });
  EXPECT_EQ(DraxoVPNProtocol::_captureOwnedPolicyRestart(DraxoVPNProtocol::readPolicyRecovery(other)), nullptr)
      << "the operation runs another service";
  (void)driver->disconnect();
  // The future of the disconnect is dropped, so the loop must run the stop to its end while the
  // driver still exists.
  executor.runUntilIdle();
}

TEST_F(DraxoRunningSessionTest, AHotApplyForAServiceWithoutCanaryMarkLeavesTheReconnectToTheController) {
  hold("1001");
  const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy("1001");
  const DraxoVPNProtocol::PolicyApplyOutcome outcome = await(DraxoVPNProtocol::applyServerChangeScoped(capture));
  // Not applied but with fallback allowed means that the caller may reconnect instead. No renewal
  // was tried, because the service has no canary mark.
  EXPECT_FALSE(outcome.applied);
  EXPECT_TRUE(outcome.allowsFallback());
  EXPECT_EQ(runner.draxo.callCount("renew"), 0u);
}

TEST_F(DraxoRunningSessionTest, AHotApplyWithAStaleCaptureAppliesNothingAndAllowsNoRepair) {
  hold("1001");
  const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy("1001");
  owns = false;
  const DraxoVPNProtocol::PolicyApplyOutcome outcome = await(DraxoVPNProtocol::applyServerChangeScoped(capture));
  EXPECT_FALSE(outcome.applied);
  // The contrast to the case without a mark: with a stale capture the caller may not reconnect
  // either, since the running session is no longer its own.
  EXPECT_FALSE(outcome.allowsFallback());
  EXPECT_EQ(outcome.observation->state(), DraxoPolicyRecoveryState::superseded);
}

TEST_F(DraxoRunningSessionTest, AHotApplyWhoseRenewalFailsPublishesAnUnknownReadingThatAllowsNoFallback) {
  const std::shared_ptr<DraxoVPNProtocol> driver = startTunnel("1001");
  // A session of another account revision: the renewal refuses with an error.
  DraxoVPNProtocol::OwnedSession stale = ownedSession("1001");
  // One less than the current revision, so the renewal fails with the error for a session that is
  // not owned, while the service and the epoch still match.
  stale.accountRevision -= 1;
  DraxoVPNProtocol::_holdRunningSession("1001", [this] { return owns; }, nullptr, stale);
  // Without the mark the apply would end before the renewal, and the failure under test would not
  // be reached.
  await(DraxoProfileCache::setCanary("1001", true));
  const DraxoPolicyRecoveryCapturePtr capture =
      DraxoVPNProtocol::capturePolicyRecovery("1001", [this] { return owns; });

  const DraxoVPNProtocol::PolicyApplyOutcome outcome = await(DraxoVPNProtocol::applyServerChangeScoped(capture));
  EXPECT_FALSE(outcome.applied);
  ASSERT_TRUE(outcome.observation);
  // An error leaves open what state the policy is in. The outcome is therefore "unknown", and a
  // reconnect is not allowed on the strength of a guess.
  EXPECT_EQ(outcome.observation->state(), DraxoPolicyRecoveryState::unknown);
  EXPECT_FALSE(outcome.allowsFallback());
  EXPECT_EQ(DraxoVPNProtocol::policyRecovery(), outcome.observation) << "published";
  bool logged = false;
  // Only the leading part of the line is looked for, as the text of the error follows it.
  for (const std::string& line : logs.formatted()) {
    logged = logged || line.find("DRAXO hot apply failed: ") != std::string::npos;
  }
  EXPECT_TRUE(logged) << ::testing::PrintToString(logs.formatted());
  (void)driver->disconnect();
  executor.runUntilIdle();
}

}  // namespace
}  // namespace korvel::app
