// The driver's connect end to end against the fake runner channel and a scripted backend,
// on virtual time: where the envelope comes from, what is refused before the runner is
// asked to start, the offline copy, the refusal that drops the cached profiles, the
// clock-skew explanation of an expired profile, and a connect overtaken by a newer one.

#include <gtest/gtest.h>

#include "app/services/api/tests/account_test_world.h"
#include "app/services/draxo/cache/draxo_offline_start.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/token_refresh/token_refresh.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace channels = toolkit::channels;
namespace http = toolkit::http;
namespace signing = korvel::testing::draxo_signing;
using json::Json;
using korvel::testing::fakes::Reply;

// The seed of the key whose public half is the built-in test trust root.
constexpr std::string_view kBuiltInRootSeed = "korvel-draxo-profile-test-seed01";
// The same text as the client_id claim the fixture signs in with, yet a separate thing: this one
// goes into the request paths and names the cached profiles.
const std::string kService = "1001";
// Holds no profile, so a connect with it has to enrol first and sends the challenge request. A
// connect given envelope() brings its signed profile along and needs no such request.
const std::string kDescriptor = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";

// The services under test keep their settings in static state, so the fixture points them at its
// own clock, runner and key storage before a test and detaches them afterwards. The signed-in
// account and the device key are ready when a test body starts.
class DraxoConnectTest : public testing::AccountTestWorld {
 protected:
  // The order matters: the static services are reset and pointed at the fakes first, then the
  // account signs in, and only then is the identity asked for, because that request captures the
  // scope of the account.
  DraxoConnectTest() {
    TokenRefresh::reset();
    TokenRefresh::setContext({.session = &store, .clock = &clock});
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    DraxoIdentityStore::configure({.storage = keys});
    DraxoEnrollment::reset();
    DraxoEnrollment::configure({.clock = &clock});
    DraxoProfileCache::configure({.clock = &clock});
    // The exp claim of a JWT counts seconds since the epoch. It is taken from the virtual clock, a
    // day ahead, so the token does not run out while a test advances time by seconds.
    const auto exp = std::chrono::duration_cast<std::chrono::seconds>((clock.wallNow() + 24h).time_since_epoch());
    signIn(jwt(Json{{"client_id", "1001"}, {"exp", exp.count()}}), "rt-1");
    driver->serviceId = kService;
    // The key comes through the enrollment's own identity path rather than being made up here, so
    // the profiles built by envelope() name the key the driver compares them with.
    const DraxoIdentity id =
        await(DraxoEnrollment::_identity(kService, captureAccountRequestScope(MyApiAccountClient::instance())).future());
    keyId = id.keyId;
    publicKey = id.publicKey;
  }
  // The clock and the runner's messenger were handed over as raw pointers to objects that die with
  // the fixture. This body runs before they are destroyed, so no static service is left pointing
  // at them for the next test.
  ~DraxoConnectTest() override {
    DraxoEnrollment::reset();
    DraxoProfileCache::configure({});
    DraxoVPNProtocol::configure({});
    TokenRefresh::reset();
  }

  // A profile for this device's key signed by the built-in root; `change` edits the payload.
  std::string envelope(const std::function<void(Json&)>& change = {}) const {
    // The sample is turned into editable JSON first and signed last, so the signature covers the
    // payload as the test wants it.
    Json payload = json::parseStrict(signing::sampleProfile(clock.wallNow()).marshalJSON()).value();
    payload["issued_at"] = time::formatIso8601(clock.wallNow());
    payload["credential"] = Json{{"key_id", keyId}, {"public_key", publicKey}};
    // Runs after the defaults are set and before the signing: a test can override issued_at or the
    // credential and still get a valid signature, so a refusal then comes from the content and not
    // from the signature.
    if (change) change(payload);
    const std::string text = json::writeCompact(payload, json::Utf8Policy::RefuseInvalid).value();
    return signing::signPayload(root, crypto::asBytes(text), {}).marshalJSON();
  }
  // Runs the connect to its end. A test that has to act in the middle of one calls driver->connect
  // itself and keeps the future.
  ConnectResult connect(const std::string& config, std::vector<std::string> blockedApps = {}) {
    return await(driver->connect(config, std::move(blockedApps)));
  }
  static std::string path(const std::string& action) { return url("/services/" + kService + "/draxo/" + action); }
  // Reads the copy back at once, so a profile the cache did not take shows up here and not as a
  // puzzling connect result. The ASSERT returns from this helper only; the test body goes on with
  // the failure recorded.
  void keepOfflineCopy(const std::string& text) {
    settle(DraxoOfflineStart::remember(kService, text, [] { return true; }, keyId, "1001"));
    ASSERT_TRUE(await(DraxoProfileCache::loadOffline(kService)).has_value());
  }
  std::string fact(const char* key) const {
    const auto it = driver->attemptFacts.find(key);
    return it == driver->attemptFacts.end() ? "<none>" : it->dump();
  }

  signing::TestTrustRoot root = signing::TestTrustRoot::fromSeed("draxo-test-1", crypto::asBytes(kBuiltInRootSeed)).value();
  korvel::testing::fakes::FakeRunner runner{executor};
  std::shared_ptr<plugins::FakeSecureStorage> keys = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<DraxoVPNProtocol> driver = std::make_shared<DraxoVPNProtocol>();
  // Filled in by the constructor and written by envelope() into each payload's credential, so
  // envelope() is of use only once the identity has been read.
  std::string keyId;
  std::string publicKey;
};

TEST_F(DraxoConnectTest, ASignedProfileStartsOneOwnedOperationAndBecomesTheRunningSession) {
  const ConnectResult result = connect(envelope());
  EXPECT_EQ(result, (ConnectResult{ConnectResultReason::success, std::nullopt}));
  ASSERT_EQ(runner.draxo.callCount("connect"), 1u);
  EXPECT_EQ(runner.draxo.lastCall("connect")->text("key_id"), keyId);
  ASSERT_TRUE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::_windowsOperationRecord()->serviceId, kService);
  EXPECT_EQ(fact("lease_ticket"), "\"absent\"");
  EXPECT_NE(fact("verify_ms"), "<none>");
  EXPECT_NE(fact("total_ms"), "<none>");
  // The count has to fall back to zero however an attempt ends; the superseded connects below
  // check the same.
  EXPECT_EQ(DraxoVPNProtocol::connectsInProgress(), 0);
  // The started profile became the offline copy.
  EXPECT_TRUE(await(DraxoProfileCache::loadOffline(kService)).has_value());
}

TEST_F(DraxoConnectTest, ExcludedApplicationsAreRefusedBeforeTheRunnerIsAsked) {
  // The envelope is one that would start, so the excluded application is the only ground for
  // refusal.
  EXPECT_EQ(connect(envelope(), {"browser.exe"}),
            (ConnectResult{ConnectResultReason::platformRejected, DraxoVPNProtocol::kSplitTunnelUnsupported}));
  // No call of any kind, which is stricter than counting starts: not even the capabilities were
  // asked for.
  EXPECT_TRUE(runner.draxo.calls().empty());
}

// One scripted answer to the capabilities question; the name tells in a failure message which row
// was on.
struct CapabilityCase {
  const char* name;
  channels::EncodableMap caps;
};

TEST_F(DraxoConnectTest, AnEngineOfAnotherWireOrWithoutThePacketAdapterIsUnavailableAndLatched) {
  // Each row spoils the answer in one deciding way: another wire major, the packet adapter absent
  // or false, or an explicit abi_available of false beside an otherwise fitting wire and adapter.
  const std::vector<CapabilityCase> cases = {
      {"wire 2", {{"wire_major", 2}, {"packet_adapter", true}, {"owned_operations", 1}}},
      {"no packet adapter", {{"wire_major", 1}, {"owned_operations", 1}}},
      {"packet adapter false", {{"wire_major", 1}, {"packet_adapter", false}}},
      {"binary interface not bound", {{"wire_major", 1}, {"packet_adapter", true}, {"abi_available", false}}},
  };
  for (const CapabilityCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The mark is static and outlives a connect. Left from the previous row, it would make the
    // nativeMissing() check below hold whatever this row's answer did.
    DraxoVPNProtocol::_clearNativeMissing();
    runner.draxo.script("capabilities", {Reply::value(c.caps)});
    EXPECT_EQ(connect(envelope()),
              (ConnectResult{ConnectResultReason::platformRejected, DraxoVPNProtocol::kRuntimeUnavailable}));
    EXPECT_TRUE(DraxoVPNProtocol::nativeMissing());
    EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  }
}

TEST_F(DraxoConnectTest, AConnectAsksTheRunnersCapabilitiesOnceForAllItsSteps) {
  EXPECT_EQ(connect(envelope()), (ConnectResult{ConnectResultReason::success, std::nullopt}));
  EXPECT_EQ(runner.draxo.callCount("capabilities"), 1u) << "the native start learnt the owned flag from the connect";
  ASSERT_EQ(runner.draxo.callCount("connect"), 1u);
  EXPECT_NE(runner.draxo.lastCall("connect")->argument("operation_id"), nullptr);
}

TEST_F(DraxoConnectTest, AConnectFromTheOfflineCopyAsksTheRunnersCapabilitiesOnce) {
  keepOfflineCopy(envelope());
  // The challenge gets no answer at all, so the profile that starts can only be the copy stored
  // above.
  fake->on("POST", path("challenge"), http::FakeReply::failure(http::FailureKind::connectionError));
  EXPECT_EQ(connect(kDescriptor), (ConnectResult{ConnectResultReason::success, std::nullopt}));
  EXPECT_EQ(runner.draxo.callCount("capabilities"), 1u);
}

// The engine check and the connect read one answer by one rule: where one finds the engine
// unfit, so does the other.
TEST_F(DraxoConnectTest, TheEngineCheckAndTheConnectReadTheCapabilitiesAlike) {
  // Besides fitting answers, the rows carry values of the wrong type, such as a flag for the wire
  // or a number for the adapter. No row states a verdict: the test demands only that both readers
  // reach the same one.
  const std::vector<CapabilityCase> cases = {
      {"fit", {{"wire_major", 1}, {"packet_adapter", true}, {"owned_operations", 1}}},
      {"engine bound", {{"wire_major", 1}, {"packet_adapter", true}, {"abi_available", true}}},
      {"binding unknown", {{"wire_major", 1}, {"packet_adapter", true}, {"abi_available", "yes"}}},
      {"binding a number", {{"wire_major", 1}, {"packet_adapter", true}, {"abi_available", 1}}},
      {"wire as a flag", {{"wire_major", true}, {"packet_adapter", true}}},
      {"adapter as a number", {{"wire_major", 1}, {"packet_adapter", 1}}},
  };
  for (const CapabilityCase& c : cases) {
    SCOPED_TRACE(c.name);
    DraxoVPNProtocol::_clearNativeMissing();
    runner.draxo.script("capabilities", {Reply::value(c.caps)});
    const bool available = await(DraxoVPNProtocol::nativeAvailable());
    // Cleared a second time because the check just made may have set the mark, and the connect
    // must judge the scripted answer for itself.
    DraxoVPNProtocol::_clearNativeMissing();
    runner.draxo.script("capabilities", {Reply::value(c.caps)});
    const ConnectResult result = connect(envelope());
    // Only the runtime-unavailable refusal counts as unfit. A connect that fails for another
    // reason has still accepted the engine, and the reason is printed to tell such cases apart.
    EXPECT_EQ(result != (ConnectResult{ConnectResultReason::platformRejected, DraxoVPNProtocol::kRuntimeUnavailable}),
              available)
        << connectResultReasonName(result.reason);
  }
}

TEST_F(DraxoConnectTest, ACompanyServiceWithoutAnOwnedStopIsRefused) {
  // A scope of 64 hex digits, so the refusal is not about its form; the next test covers a
  // malformed one.
  const std::string descriptor =
      R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true,"corporate_identity_scope":")" +
      std::string(64, 'a') + "\"}";
  EXPECT_EQ(connect(descriptor),
            (ConnectResult{ConnectResultReason::invalidConfig, DraxoVPNProtocol::kCorporateNeedsOwnedStop}));
  // The refusal comes before the enrolment: no challenge was requested for a service that could
  // not be started anyway.
  EXPECT_EQ(fake->requestCount("POST", path("challenge")), 0u);
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
}

TEST_F(DraxoConnectTest, AnUnreadableCompanyScopeLeavesTheDeviceKeyUnavailable) {
  const std::string descriptor =
      R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true,"corporate_identity_scope":"NOT-HEX"})";
  const ConnectResult result = connect(descriptor);
  EXPECT_EQ(result.reason, ConnectResultReason::platformRejected);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: the detail may go on with the cause after the fixed text.
  EXPECT_EQ(result.detail.value_or("").rfind(DraxoVPNProtocol::kDeviceKeyUnavailable, 0), 0u) << *result.detail;
}

TEST_F(DraxoConnectTest, ADescriptorNeedsTheServiceItBelongsTo) {
  // Undoes what the fixture set. The descriptor itself names no service, and the enrolment paths
  // are built from the service id.
  driver->serviceId.reset();
  EXPECT_EQ(connect(kDescriptor),
            (ConnectResult{ConnectResultReason::invalidConfig, DraxoVPNProtocol::kServiceContextRequired}));
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
}

TEST_F(DraxoConnectTest, AProfileForAnotherKeyIsNotStarted) {
  // The foreign credential is put in before the signing, so the signature holds and only the
  // comparison with this device's key can refuse the profile.
  const ConnectResult result = connect(envelope([](Json& p) {
    p["credential"] = Json{{"key_id", std::string(32, 'f')}, {"public_key", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIB"}};
  }));
  EXPECT_EQ(result, (ConnectResult{ConnectResultReason::invalidConfig, DraxoVPNProtocol::kProfileOfAnotherKey}));
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
}

TEST_F(DraxoConnectTest, AnUnansweredEnrollmentStartsFromTheOfflineCopy) {
  keepOfflineCopy(envelope());
  fake->on("POST", path("challenge"), http::FakeReply::failure(http::FailureKind::connectionError));
  EXPECT_EQ(connect(kDescriptor), (ConnectResult{ConnectResultReason::success, std::nullopt}));
  EXPECT_EQ(fact("draxo_cache"), "\"offline\"");
  EXPECT_EQ(runner.draxo.callCount("connect"), 1u);
}

TEST_F(DraxoConnectTest, AFailedOfflineStartAnswersTheEnrollmentFailureAndKeepsTheStartFailureAsAFact) {
  keepOfflineCopy(envelope());
  fake->on("POST", path("challenge"), http::FakeReply::failure(http::FailureKind::connectionError));
  // The second failure of this connect: the challenge goes unanswered, the offline copy is tried,
  // and then its start fails too. The caller hears of the first, and the second is kept in the
  // facts.
  runner.draxo.script("connect", {Reply::error("DRAXO_START_FAILED", "draxo: carrier dial failed")});
  const ConnectResult result = connect(kDescriptor);
  EXPECT_EQ(result.reason, ConnectResultReason::platformRejected);
  EXPECT_EQ(result.detail.value_or("").find("draxo: carrier dial failed"), std::string::npos)
      << "the answer is the enrollment's failure, not the start's: " << *result.detail;
  EXPECT_EQ(fact("offline_start"), "\"draxo: carrier dial failed\"");
}

TEST_F(DraxoConnectTest, AFinalRefusalWithoutOfflineFallbackDropsBothCachedProfiles) {
  // The copy has five minutes left and was seen to load, so it is not gone at the end through
  // expiry; the fact checked below names the refusal as the cause.
  keepOfflineCopy(envelope([this](Json& p) { p["expires_at"] = time::formatIso8601(clock.wallNow() + 5min); }));
  // Unlike the connection errors above, this is an answer from the backend: it says the service
  // does not exist, so the stored profile is not started.
  fake->on("POST", path("challenge"),
           http::FakeReply::json(404, Json{{"status", "error"}, {"reason", "not_found"}, {"message", "Service not found"}}));
  const ConnectResult result = connect(kDescriptor);
  EXPECT_EQ(result.reason, ConnectResultReason::platformRejected);
  EXPECT_EQ(fact("offline_profile"), "\"dropped_on_refusal\"");
  EXPECT_FALSE(await(DraxoProfileCache::loadOffline(kService)).has_value());
  EXPECT_FALSE(await(DraxoProfileCache::load(kService)).has_value());
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
}

TEST_F(DraxoConnectTest, AnExpiredProfileIsPutDownToTheClockOnlyWhenTheSkewIsSignificant) {
  struct SkewCase {
    std::chrono::minutes skew;
    std::string detail;
    std::string fact;
  };
  // The skew is the device's clock minus the server's. A server time 45 minutes behind the device
  // gives 45, one 45 minutes ahead gives -45, and both are reported. At 29 minutes the plain
  // rejection stands and no fact is recorded.
  const std::vector<SkewCase> cases = {
      {45min, "DRAXO_CLOCK_SKEW: DRAXO profile or identity rejected (clock_skew=45m)", "45"},
      {-45min, "DRAXO_CLOCK_SKEW: DRAXO profile or identity rejected (clock_skew=-45m)", "-45"},
      {29min, "DRAXO profile or identity rejected", "<none>"},
  };
  // Expired by the device's own clock in every row, so the rows differ only in the server time
  // observed before the connect.
  const std::string expired = envelope([this](Json& p) {
    p["issued_at"] = time::formatIso8601(clock.wallNow() - 3h);
    p["expires_at"] = time::formatIso8601(clock.wallNow() - 1min);
  });
  for (const SkewCase& c : cases) {
    SCOPED_TRACE(c.skew.count());
    DraxoVPNProtocol::observeServerClock(clock.wallNow() - c.skew);
    EXPECT_EQ(connect(expired), (ConnectResult{ConnectResultReason::invalidConfig, c.detail}));
    // The last row runs on the same driver after two that recorded a skew, so it also shows that a
    // new attempt does not inherit the facts of the one before.
    EXPECT_EQ(fact("clock_skew_min"), c.fact);
  }
}

TEST_F(DraxoConnectTest, AConnectOvertakenWhileTheRunnerStartsIsSupersededAndLeavesNoSession) {
  // The held reply keeps the start open inside the runner, which gives the test a moment between
  // the sending of the start and its answer.
  runner.draxo.script("connect", {Reply::hold()});
  auto first = driver->connect(envelope());
  // Gives up after ten virtual seconds, so a start that never reaches the runner fails the
  // assertion below instead of hanging the test.
  executor.advanceUntil([&] { return runner.draxo.nextHeld("connect").has_value(); }, 10s);
  ASSERT_TRUE(runner.draxo.nextHeld("connect"));
  DraxoVPNProtocol::_raiseOperationEpoch();  // what a newer connect does first
  // The runner reports success, yet the connect must not take the session: its epoch is no longer
  // the newest when the answer arrives.
  runner.draxo.nextHeld("connect")->complete(true);
  const ConnectResult result = await(first);
  EXPECT_EQ(result.reason, ConnectResultReason::superseded);
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::connectsInProgress(), 0);
}

// A stop pressed while the device enrols reaches the attempt's operation: the start is
// cancelled before anything goes out, the stop is confirmed without asking the runner, and
// the connect ends as superseded at its next check.
TEST_F(DraxoConnectTest, AStopWhileTheDeviceEnrolsCancelsTheStartBeforeTheRunner) {
  const Json challenge{{"challenge", std::string(DraxoEnrollment::kChallengeContext) + "c-1"},
                       {"challenge_id", "ch-1"},
                       {"expires_at", time::formatIso8601(clock.wallNow() + 5min)}};
  // The reply takes five seconds while the wait below allows one, so the stop falls inside the
  // enrolment. The challenge is valid for five minutes and is not stale when it arrives.
  fake->on("POST", path("challenge"), success(challenge).after(5s));
  auto connecting = driver->connect(kDescriptor);
  executor.advanceUntil([&] { return fake->requestCount("POST", path("challenge")) == 1; }, 1s);
  ASSERT_EQ(fake->requestCount("POST", path("challenge")), 1u) << "the device is enrolling";
  ASSERT_FALSE(connecting.isReady());

  auto stop = settle(driver->disconnect());
  ASSERT_TRUE(stop.isReady());
  ASSERT_FALSE(stop.hasError()) << toolkit::async::describe(stop.error());
  EXPECT_TRUE(stop.value());
  ASSERT_TRUE(driver->windowsOperation);
  EXPECT_TRUE(driver->windowsOperation->cancelledBeforeDispatch());

  // The challenge was already requested when the stop came. That no enroll request follows shows
  // that the attempt checks for the stop before taking the next step.
  EXPECT_EQ(await(connecting), (ConnectResult{ConnectResultReason::superseded, std::nullopt}));
  EXPECT_EQ(fake->requestCount("POST", path("enroll")), 0u);
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u) << "nothing reached the runner to stop";
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::connectsInProgress(), 0);
}

TEST_F(DraxoConnectTest, AnOwnerThatNoLongerWantsTheConnectStopsItBeforeAnything) {
  // Says no from the start, so the connect ends before its first question to the runner and before
  // a total time is recorded, even though the profile itself is good.
  driver->isCurrent = [] { return false; };
  EXPECT_EQ(connect(envelope()), (ConnectResult{ConnectResultReason::superseded, std::nullopt}));
  EXPECT_TRUE(runner.draxo.calls().empty());
  EXPECT_EQ(fact("total_ms"), "<none>");
}

}  // namespace
}  // namespace korvel::app
