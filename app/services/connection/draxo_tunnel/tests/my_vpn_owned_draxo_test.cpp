// The controller's ownership of a running Draxo tunnel towards the Draxo client: the owned
// stop, the owned restart through a policy-recovery admission, the hand-back to the
// renewal, and the small Draxo decisions.

#include <gtest/gtest.h>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/draxo/policy/draxo_policy_recovery.h"
#include "app/services/protocols/draxo_vpn_protocol.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;
using toolkit::channels::EncodableMap;

// The fixture stages the first operation and clientStart starts the second. They differ so that
// the operation_id of a disconnect tells which of the two tunnels was stopped.
constexpr const char* kFirst = "0123456789abcdef0123456789abcdef";
constexpr const char* kSecond = "fedcba9876543210fedcba9876543210";
// Compared as the exact message of the StateError, so a reworded refusal fails the test.
constexpr const char* kNoLongerOwns = "DRAXO renewal no longer owns the active session";

// A Draxo tunnel of service "d1" that the controller started at intent 5: its driver, and
// the receipt of its physical start.
class OwnedDraxoTest : public testing::ControllerTest {
 protected:
  // The order matters: the account is signed in before the scope is captured, and the intent is
  // set to 5 before the receipt copies it. A receipt made earlier would belong to another account
  // or intent.
  OwnedDraxoTest() {
    signIn("owner-a");
    stageDraxoOperation(kFirst);
    MyVPN::state().intentRevision = 5;
    MyVPN::state().activeProtocol = driver;
    MyVPN::state().activeServiceId = "d1";
    // Receipts are keyed by the driver pointer. This one ties the driver to intent 5 and to a stop
    // that names the first operation.
    MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
        driver, PhysicalReceipt{testing::captureScopeForTest(), MyVPN::state().intentRevision, stopOf(kFirst)});
  }

  // Binds the service, driver, intent and account as they are at this call. The result works in
  // two steps: calling it with a test yields an OwnedTunnelStop, and calling that one stops the
  // tunnel. The receipt is looked up by a callback with the fixed intent 5, so the helper fits
  // only a controller still at the fixture's intent.
  OwnedDraxoStop ownedStop() {
    return MyVPN::_ownedDraxoStop("d1", driver, MyVPN::state().intentRevision, MyAPI::accountRevision().value(),
                                  testing::captureScopeForTest(),
                                  [this] { return MyVPN::_physicalStopFor(driver, 5, testing::captureScopeForTest()); },
                                  /*signedIn=*/true);
  }

  // The restart a connect of "d1" would bind: its revision follows every advance.
  OwnedDraxoRestart restart(std::function<bool()> isCurrent = [] { return true; }) {
    // Starts at the controller's present intent. The reader passed below keeps its own reference
    // to this counter, so a later call of restart(), which puts a new counter in the member, does
    // not change what an earlier restart reads.
    revision = std::make_shared<int>(MyVPN::state().intentRevision);
    return MyVPN::_ownedDraxoRestart(
        testing::captureScopeForTest(),
        [this](int from, int to) {
          events.push_back("advance " + std::to_string(from) + "->" + std::to_string(to));
          *revision = to;
        },
        /*signedIn=*/true, std::move(isCurrent), driver, [r = revision] { return *r; }, "d1", nullptr,
        [this] { events.push_back("finished"); },
        [this](PhysicalStop) { events.push_back("physical issued"); });
  }

  // An admission for the running tunnel, as the client's policy recovery reads it, with a
  // continuation of a running reconnect registered for its capture.
  DraxoPolicyRecoveryRestartAdmissionPtr admission() {
    // The capture is taken first because it is the key of the continuation, and the continuation
    // is registered before the capture is read into an admission. Its events are worded
    // differently from those of restart(), so one list shows the order between the two parties.
    const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::capturePolicyRecovery("d1", [] { return true; });
    MyVPN::state().companyPolicy._policyIntentContinuations[capture] = MyVPN::PolicyIntentContinuation{
        [this](int from, int to) { events.push_back("adopt " + std::to_string(from) + "->" + std::to_string(to)); },
        [this] { events.push_back("complete"); }, [this](PhysicalStop) { events.push_back("continuation issued"); }};
    return std::make_shared<DraxoPolicyRecoveryRestartAdmission>(DraxoVPNProtocol::readPolicyRecovery(capture));
  }

  // The client's restart step: the old operation ends by its own stop, the new one starts
  // and reports its physical stop; answers `confirmed`.
  std::function<Future<bool>()> clientStart(const DraxoPolicyRecoveryRestartAdmissionPtr& a, bool confirmed = true) {
    // The calls on the admission follow a fixed order: nativeIssued before the old tunnel is
    // touched, physicalStopKnown after the new connect was sent. The lambda holds the admission by
    // shared pointer, so it lives until the continuation has run.
    return [this, a, confirmed]() -> Future<bool> {
      events.push_back("start");
      // Counts the starts that really ran; the refusal test relies on it staying 0.
      ++starts;
      EXPECT_EQ(MyVPN::state().activeApplyLeases, 1) << "the restart holds a lease while it runs";
      a->nativeIssued();
      // The answer of the old stop is ignored and the connect follows either way. The connect goes
      // straight to the fake channel, so no receipt arises from it except through the report
      // below.
      return (*stopOf(kFirst))({}).then([this, a, confirmed](bool) {
        (void)draxoChannel.invokeMethod("connect", EncodableMap{{"operation_id", std::string(kSecond)},
                                                                 {"profile", "signed-profile"},
                                                                 {"trust_roots", "{}"},
                                                                 {"seed", "c2VlZA=="}});
        // Reported even when the start will answer false. Without it there would be no stop by
        // which an unconfirmed second operation could be ended.
        a->physicalStopKnown(stopOf(kSecond));
        return confirmed;
      });
    };
  }

  // Shared because the controller state, the receipt map and the tests refer to the same object.
  // Identity counts, not type: another DraxoVPNProtocol instance is refused as a different driver.
  std::shared_ptr<DraxoVPNProtocol> driver = std::make_shared<DraxoVPNProtocol>();
  std::shared_ptr<int> revision;
  std::vector<std::string> events;
  int starts = 0;
};

// A failing test does not throw. The stop is still handed out, but running it answers false and
// sends no disconnect, so the tunnel is left for the second half of the test.
TEST_F(OwnedDraxoTest, TheOwnedStopEndsTheTunnelThroughItsReceiptOnlyWhileTheTestHolds) {
  const OwnedTunnelStop refused = ownedStop()([] { return false; });
  EXPECT_FALSE(await(refused()));
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);

  const OwnedTunnelStop stop = ownedStop()([] { return true; });
  EXPECT_TRUE(await(stop()));
  ASSERT_TRUE(runner.draxo.lastCall("disconnect"));
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), kFirst) << "the stop names its operation";
  // The controller's own state follows the native stop: no service is active any more.
  EXPECT_FALSE(MyVPN::state().activeServiceId);
}

// Unlike a failing test, a lost ownership is reported by an exception, and already when the test
// is bound, before there is a stop to run.
TEST_F(OwnedDraxoTest, TheOwnedStopRefusesOnceTheControllerMovedOn) {
  struct Case {
    const char* name;
    std::function<void(OwnedDraxoTest&)> move;
  };
  // Each row changes one of the values that ownedStop() bound: intent, service, driver or account.
  // A row that changed two would not show which of them refused.
  const Case cases[] = {
      {"a newer intent", [](OwnedDraxoTest&) { ++MyVPN::state().intentRevision; }},
      {"another service", [](OwnedDraxoTest&) { MyVPN::state().activeServiceId = "d2"; }},
      {"another driver", [](OwnedDraxoTest&) { MyVPN::state().activeProtocol = std::make_shared<DraxoVPNProtocol>(); }},
      {"another account", [this](OwnedDraxoTest&) { signIn("owner-b"); }},
  };
  for (const Case& c : cases) {
    // The state is shared by the rows, so each starts again from intent 5, "d1", the fixture's
    // driver and the first account. This must come before ownedStop(), which binds what it finds.
    MyVPN::state().intentRevision = 5;
    MyVPN::state().activeServiceId = "d1";
    MyVPN::state().activeProtocol = driver;
    signIn("owner-a");
    // Bound before the move, so it carries the old values. Bound afterwards it would match the
    // moved state and have nothing to refuse.
    const OwnedDraxoStop stop = ownedStop();
    c.move(*this);
    try {
      (void)stop([] { return true; });
      ADD_FAILURE() << c.name << ": no refusal";
    } catch (const toolkit::async::StateError& e) {
      EXPECT_EQ(e.message(), kNoLongerOwns) << c.name;
    }
  }
  // Checked after the loop, so it covers the four rows together.
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
}

// The restart is one new intent: the continuation adopts the revision before the controller
// takes it, the caller's revision follows in the same turn, the client's start runs with a
// lease held, its physical stop becomes the receipt of the new intent, and the end is
// reported once.
TEST_F(OwnedDraxoTest, AnOwnedRestartTakesTheNextIntentInOrder) {
  // The revision is process-wide and may have been raised by earlier tests, so the test compares
  // with this start value and not with a fixed number.
  const int connections = MyVPN::connectionRevision().value();
  const DraxoPolicyRecoveryRestartAdmissionPtr a = admission();
  EXPECT_TRUE(await(restart()(a, clientStart(a))));
  // In each pair the continuation of the running reconnect is told before the caller: adopt before
  // advance, its issued stop before the caller's, complete before finished.
  EXPECT_EQ(events, (std::vector<std::string>{"adopt 5->6", "advance 5->6", "start", "continuation issued",
                                              "physical issued", "complete", "finished"}));
  EXPECT_EQ(MyVPN::state().intentRevision, 6);
  EXPECT_EQ(*revision, 6);
  EXPECT_EQ(MyVPN::connectionRevision().value(), connections + 1);
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0) << "the lease went back";
  // The driver stays the same across the restart, so the new receipt takes the place of the one
  // for intent 5 under the same key.
  const auto receipt = MyVPN::state().nativeStartStop._physicalReceipts.find(driver);
  ASSERT_NE(receipt, MyVPN::state().nativeStartStop._physicalReceipts.end());
  EXPECT_EQ(receipt->second.intent, 6);

  // The owner the admission kept stops the restarted tunnel by its own operation.
  const OwnedTunnelStop stop = a->ownedStop()([] { return true; });
  EXPECT_TRUE(await(stop()));
  // The restart itself already sent a disconnect for the first operation, hence the look at the
  // last call and not at a count.
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), kSecond);
}

// An unconfirmed start is not rolled back: the intent stays at 6, both parties still hear of the
// end, and the lease is returned. A caller that gets false must therefore not assume that the
// revision is unchanged.
TEST_F(OwnedDraxoTest, AnUnconfirmedRestartReportsItsEndAndAnswersFalse) {
  const DraxoPolicyRecoveryRestartAdmissionPtr a = admission();
  EXPECT_FALSE(await(restart()(a, clientStart(a, /*confirmed=*/false))));
  EXPECT_EQ(MyVPN::state().intentRevision, 6) << "the revision was taken";
  EXPECT_EQ(events.back(), "finished");
  EXPECT_NE(std::find(events.begin(), events.end(), "complete"), events.end());
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), kSecond)
      << "the gate stopped the unconfirmed start by its physical stop";
}

// A restart that is refused before it takes a revision changes nothing: no native call, no
// revision, no lease left, nothing reported.
TEST_F(OwnedDraxoTest, ARefusedRestartChangesNothing) {
  // `before` runs once the admission and the restart exist and spoils one condition;
  // `callerCurrent` is the caller's own test, which one row answers with false.
  struct Case {
    const char* name;
    std::function<void(OwnedDraxoTest&, const DraxoPolicyRecoveryRestartAdmissionPtr&)> before;
    std::function<bool()> callerCurrent;
  };
  const Case cases[] = {
      {"a newer connect took the intent", [](OwnedDraxoTest&, auto&) { ++MyVPN::state().intentRevision; },
       [] { return true; }},
      {"the caller moved on", [](OwnedDraxoTest&, auto&) {}, [] { return false; }},
      {"the admission was used",
       [](OwnedDraxoTest&, const DraxoPolicyRecoveryRestartAdmissionPtr& a) {
         // An admission can be taken once. Taking it here succeeds, so the restart that follows
         // finds it used.
         EXPECT_TRUE(a->admitOwnerContinuation(nullptr, [] { return true; }, nullptr, nullptr, nullptr));
       },
       [] { return true; }},
      {"a newer reading of the policy recovery",
       [](OwnedDraxoTest&, auto&) { DraxoPolicyRecoveryObservation::publish("d1"); }, [] { return true; }},
  };
  for (const Case& c : cases) {
    MyVPN::state().intentRevision = 5;
    events.clear();
    const DraxoPolicyRecoveryRestartAdmissionPtr a = admission();
    // Bound while the intent is still 5, so the first row, which raises it to 6, leaves this
    // restart with a stale revision.
    const OwnedDraxoRestart r = restart(c.callerCurrent);
    c.before(*this, a);
    // Read after `before`, because that step may raise the intent itself. In the first row the
    // comparison below is 6 with 6; a value read earlier would fail it at 5.
    const int intent = MyVPN::state().intentRevision;
    EXPECT_FALSE(await(r(a, clientStart(a)))) << c.name;
    EXPECT_EQ(MyVPN::state().intentRevision, intent) << c.name;
    EXPECT_TRUE(events.empty()) << c.name << ": " << ::testing::PrintToString(events);
    EXPECT_EQ(MyVPN::state().activeApplyLeases, 0) << c.name;
  }
  // Neither counter is reset between the rows, so these two checks hold for the whole table.
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(runner.draxo.callCount("connect"), 1u) << "only the staged operation";
}

// The target is set by hand and no watch is started, so the watch seen running afterwards comes
// from the restart. Policy version 3 must be carried over, since the restart does not verify a new
// one.
TEST_F(OwnedDraxoTest, ARestartOfTheWatchedCompanyServiceRestartsItsWatchAtTheNewRevision) {
  const auto company = service(R"({"id":"d1","access":"corporate","corporate_organization_id":"org-1"})");
  MyVPN::state().companyPolicy._corporatePolicyTarget =
      MyVPN::CorporatePolicyTarget{MyAPI::accountRevision().value(), company, 3};
  const DraxoPolicyRecoveryRestartAdmissionPtr a = admission();
  EXPECT_TRUE(await(restart()(a, clientStart(a))));
  EXPECT_TRUE(MyVPN::_corporatePolicyWatch().watching());
  ASSERT_TRUE(MyVPN::state().companyPolicy._corporatePolicyTarget);
  EXPECT_EQ(MyVPN::state().companyPolicy._corporatePolicyTarget->policyVersion, 3);
  // The watch belongs to the controller and not to this test, so it is ended here and does not go
  // on into the next one.
  MyVPN::_corporatePolicyWatch().cancel();
}

// A refusal answers false and leaves no renewal registered for the service, so a later attempt
// under the right conditions can still succeed.
TEST_F(OwnedDraxoTest, TheRenewalTakesOverOnlyARunningDraxoTunnelOfAnActiveService) {
  struct Case {
    const char* name;
    std::function<void(OwnedDraxoTest&)> setUp;
  };
  const Case refusals[] = {
      {"no active service", [](OwnedDraxoTest&) { MyVPN::state().activeServiceId.reset(); }},
      {"a split tunnel", [](OwnedDraxoTest&) { MyVPN::state().splitTunnelActive = true; }},
      {"another engine's driver",
       [](OwnedDraxoTest&) {
         MyVPN::state().activeProtocol = VPNProtocolFactory::createByType(VPNProtocolType::wireguard);
       }},
  };
  for (const Case& c : refusals) {
    // Undoes the previous row, so that each refusal has a single cause.
    MyVPN::state().activeServiceId = "d1";
    MyVPN::state().splitTunnelActive = false;
    MyVPN::state().activeProtocol = driver;
    c.setUp(*this);
    EXPECT_FALSE(await(MyVPN::resumeDraxoRenewal())) << c.name;
    EXPECT_FALSE(DraxoVPNProtocol::renewalOf("d1")) << c.name;
  }
  // The last row left a WireGuard driver in place; without this the takeover below would be
  // refused too.
  MyVPN::state().activeServiceId = "d1";
  MyVPN::state().splitTunnelActive = false;
  MyVPN::state().activeProtocol = driver;

  EXPECT_TRUE(await(MyVPN::resumeDraxoRenewal()));
  EXPECT_TRUE(driver->ownedRestart) << "the driver carries the restart for its tunnel";
  // Asking twice is harmless: the second call answers false, and the owner registered by the first
  // is the one used below.
  EXPECT_FALSE(await(MyVPN::resumeDraxoRenewal())) << "a renewal of the service already runs";
  // A pointer into the protocol's own record. The stop below makes that owner lapse, so the record
  // is looked up again afterwards and this pointer is not used.
  const DraxoVPNProtocol::RenewalOwner* owner = DraxoVPNProtocol::renewalOf("d1");
  ASSERT_TRUE(owner);

  // The renewal stops the tunnel through the receipt of its start.
  const OwnedTunnelStop stop = owner->stop([] { return true; });
  EXPECT_TRUE(await(stop()));
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), kFirst);
  EXPECT_FALSE(DraxoVPNProtocol::renewalOf("d1")) << "the stop took a new intent: the owner lapsed";
}

// The restart bound by the hand-back moves the renewal's revision along with the
// controller's, so the renewal still owns the restarted tunnel.
TEST_F(OwnedDraxoTest, ARestartOfAResumedTunnelKeepsTheRenewalItsOwner) {
  ASSERT_TRUE(await(MyVPN::resumeDraxoRenewal()));
  const DraxoPolicyRecoveryRestartAdmissionPtr a = admission();
  // Uses the restart that the hand-back put on the driver, not the fixture's restart(), because
  // only that one is tied to the renewal's revision.
  EXPECT_TRUE(await(driver->ownedRestart(a, clientStart(a))));
  EXPECT_EQ(MyVPN::state().intentRevision, 6);
  EXPECT_TRUE(DraxoVPNProtocol::renewalOf("d1")) << "the renewal's test follows the new revision";

  // A second restart through the same hand-back follows again; one from a stale revision is
  // refused before anything runs.
  const DraxoPolicyRecoveryRestartAdmissionPtr b = admission();
  // Raises the intent from 6 to 7 after the admission was read. The refused restart must leave it
  // at 7, and the renewal, still at 6, no longer owns the tunnel.
  ++MyVPN::state().intentRevision;  // a newer connect
  EXPECT_FALSE(await(driver->ownedRestart(b, clientStart(b))));
  EXPECT_EQ(MyVPN::state().intentRevision, 7);
  EXPECT_FALSE(DraxoVPNProtocol::renewalOf("d1"));
}

// The controller's state still names "d1" and its driver as active. The engine's status reply
// alone turns the renewal down, so the state by itself is not enough.
TEST_F(OwnedDraxoTest, TheRenewalRefusesWhileTheEngineIsDown) {
  runner.draxo.setDefault("status", Reply::value(std::string("disconnected")));
  EXPECT_FALSE(await(MyVPN::resumeDraxoRenewal()));
  EXPECT_FALSE(DraxoVPNProtocol::renewalOf("d1"));
}

TEST_F(OwnedDraxoTest, ADraxoStartSettingReconnectsOnlyAConnectedPlainTunnel) {
  using Apply = MyVPN::DraxoSettingApply;
  // `draxoActive` has three values, where nullopt means not known. `reconnectAnswer` matters just
  // in the rows that reach a reconnect.
  struct Case {
    const char* name;
    std::optional<bool> draxoActive;
    ConnectionStatus status;
    bool split;
    bool reconnectAnswer;
    Apply expected;
    bool reconnects;
  };
  // An unknown `draxoActive` does not block the reconnect: with status connected, no split tunnel
  // and nullopt the answer is `reconnected`. A known false ends in `noTunnel` even while
  // connected, and a reconnect that fails falls back to `nextConnect`.
  const Case cases[] = {
      {"no Draxo tunnel", false, ConnectionStatus::connected, false, true, Apply::noTunnel, false},
      {"disconnected", true, ConnectionStatus::disconnected, false, true, Apply::noTunnel, false},
      {"disconnecting", true, ConnectionStatus::disconnecting, false, true, Apply::noTunnel, false},
      {"connecting", true, ConnectionStatus::connecting, false, true, Apply::nextConnect, false},
      {"unknown", std::nullopt, ConnectionStatus::unknown, false, true, Apply::nextConnect, false},
      {"split tunnel", true, ConnectionStatus::connected, true, true, Apply::nextConnect, false},
      {"reconnected", std::nullopt, ConnectionStatus::connected, false, true, Apply::reconnected, true},
      {"reconnect failed", true, ConnectionStatus::connected, false, false, Apply::nextConnect, true},
  };
  for (const Case& c : cases) {
    MyVPN::state().splitTunnelActive = c.split;
    std::vector<std::string> reconnected;
    // Status and reconnect are injected, so no engine is involved. The lambdas refer to locals of
    // this round, which is sound because the result is awaited before the round ends.
    const Apply got = await(MyVPN::applyDraxoStartSetting(
        {.readStatus = [&c] { return toolkit::async::makeReadyFuture(c.status); },
         .reconnect =
             [&](std::string id) {
               reconnected.push_back(id);
               return toolkit::async::makeReadyFuture(c.reconnectAnswer);
             },
         .draxoActive = c.draxoActive}));
    EXPECT_EQ(got, c.expected) << c.name;
    // Compares the whole list, so a second reconnect or one for another id fails as well. The "d1"
    // comes from the fixture's active service.
    EXPECT_EQ(reconnected, c.reconnects ? std::vector<std::string>{"d1"} : std::vector<std::string>{}) << c.name;
  }
}

// The fixture prepares no enrolment. The failure inside is turned into a false answer and a log
// line with the kind of the error; it does not reach the caller as an exception.
TEST_F(OwnedDraxoTest, ARecoverySwitchWithoutEnrolmentDropsTheCachedProfile) {
  EXPECT_FALSE(await(MyVPN::prepareDraxoRecovery("d1", [] { return true; })));
  EXPECT_TRUE(logs.contains("[DRAXO] DRAXO recovery pre-enroll failed: StateError"))
      << ::testing::PrintToString(logs.formatted());
}

TEST(DraxoDecisionsTest, ACompanyConnectUsesDraxoByWhatTheServiceDeclares) {
  // These tests use no fixture, so they parse their services themselves.
  const auto of = [](const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); };
  struct Case {
    const char* name;
    ActiveServicePtr service;
    std::optional<VPNProtocolType> protocol;
    bool expected;
  };
  // A fragment without a trailing comma, so it goes last in the object, just before the closing
  // brace.
  const std::string org = R"("access":"corporate","corporate_organization_id":"org-1")";
  // For a company service the requested protocol does not decide: three rows ask for WireGuard and
  // still get Draxo. The personal service declares Draxo and is refused, because the question
  // concerns company connects alone.
  const Case cases[] = {
      {"no company service", of(R"({"id":"p","protocol_id":"korvel-draxo"})"), std::nullopt, false},
      {"declares nothing", of(R"({"id":"c",)" + org + "}"), std::nullopt, true},
      {"declares only Draxo", of(R"({"id":"c","protocol_id":"korvel-draxo",)" + org + "}"),
       VPNProtocolType::wireguard, true},
      {"split tunnelling", of(R"({"id":"c","protocol_id":"wireguard","split_tunneling":true,)" + org + "}"),
       VPNProtocolType::wireguard, true},
      // A company service may use only the Draxo kind, so the kinds it declares are Draxo.
      {"offers WireGuard too, asked for it",
       of(R"({"id":"c","protocols":[{"id":"korvel-draxo"},{"id":"wireguard"}],)" + org + "}"),
       VPNProtocolType::wireguard, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MyVPN::corporateConnectUsesDraxo(*c.service, VPNProtocolType::korvelDraxo, c.protocol), c.expected)
        << c.name;
  }
}

// The arguments are the protocol of the new connect, the service active now and the service to
// connect. Going from "a" to "b" over Draxo is a switch; with nothing active, with the same
// service, or over WireGuard it is not.
TEST(DraxoDecisionsTest, OnlyADraxoConnectOfAnotherServiceSwitchesDraxoServices) {
  EXPECT_TRUE(MyVPN::switchesDraxoService(VPNProtocolType::korvelDraxo, "a", "b"));
  EXPECT_FALSE(MyVPN::switchesDraxoService(VPNProtocolType::korvelDraxo, std::nullopt, "b"));
  EXPECT_FALSE(MyVPN::switchesDraxoService(VPNProtocolType::korvelDraxo, "b", "b"));
  EXPECT_FALSE(MyVPN::switchesDraxoService(VPNProtocolType::wireguard, "a", "b"));
}

}  // namespace
}  // namespace korvel::app
