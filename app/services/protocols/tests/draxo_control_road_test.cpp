// The Draxo tunnel on the whole road the local control channel drives: the control command
// handler, the tunnel controller, the real Draxo and Windows engine drivers and the fake
// runner, on virtual time, with profiles signed by the build's trust root. What a connect to
// the service that already runs answers, how a connect to another service moves the tunnel,
// what a failed start leaves of the running one, what the status says while a connect is on
// its way, and a stop while the device enrols.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api/tests/account_test_world.h"
#include "app/services/connection/connect_failure_text.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/control/app_cli_control_backend.h"
#include "app/services/control/cli_error.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/utils/testing/trace_lines.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/delay.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace signing = korvel::testing::draxo_signing;
using json::Json;
using korvel::testing::fakes::Reply;

// The seed of the key whose public half is the built-in test trust root.
constexpr std::string_view kBuiltInRootSeed = "korvel-draxo-profile-test-seed01";
const std::string kDraxoService = "1001";
const std::string kEnrollingService = "svc-2002";
// A second Draxo service with its signed profile, for a move from one Draxo tunnel to another.
const std::string kOtherDraxoService = "svc-1005";
const std::string kVlessLink = "vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.9:443?security=tls&type=ws&path=%2Fws#n";
// What the runner answers a start of the proxy engine where its tool is not installed.
const std::pair<std::string, std::string> kNoXrayEngine{"MISSING_BINARY", "xray.exe not found in vpn folder"};

std::string base64Of(const std::string& text) { return crypto::base64Encode(crypto::asBytes(text)); }

class DraxoControlRoadTest : public testing::AccountTestWorld {
 protected:
  DraxoControlRoadTest() {
    TokenRefresh::reset();
    TokenRefresh::setContext({.session = &store, .clock = &clock});
    DraxoCanary::reset();
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    WindowsVPNProtocol::configure({&runner.appMessenger()});
    ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &executor});
    DraxoIdentityStore::configure({.storage = keys});
    DraxoEnrollment::reset();
    DraxoEnrollment::configure({.clock = &clock});
    DraxoProfileCache::configure({.clock = &clock});
    const auto exp = std::chrono::duration_cast<std::chrono::seconds>((clock.wallNow() + 24h).time_since_epoch());
    signIn(jwt(Json{{"client_id", "1001"}, {"exp", exp.count()}}), "rt-1");
    const DraxoIdentity id = await(
        DraxoEnrollment::_identity(kDraxoService, captureAccountRequestScope(MyApiAccountClient::instance())).future());
    keyId = id.keyId;
    publicKey = id.publicKey;

    // The Draxo service carries its signed profile and a WireGuard profile too; a second Draxo
    // service carries its own; the next service offers VLESS; the last has its Draxo profile
    // enrolled at the connect.
    services = {
        serviceOf(Json{{"id", kDraxoService},
                       {"location", "Helsinki"},
                       {"ipv4", "192.0.2.10"},
                       {"protocol_id", "korvel-draxo"},
                       {"protocols", Json::array({Json{{"id", "korvel-draxo"},
                                                       {"artefacts", Json{{"config_json", base64Of(envelope())}}}},
                                                  Json{{"id", "wireguard"},
                                                       {"artefacts", Json{{"peer1_conf", base64Of(wireGuard())}}}}})}}),
        serviceOf(Json{{"id", kOtherDraxoService},
                       {"location", "Tallinn"},
                       {"ipv4", "192.0.2.11"},
                       {"protocol_id", "korvel-draxo"},
                       {"protocols", Json::array({Json{{"id", "korvel-draxo"},
                                                       {"artefacts", Json{{"config_json", base64Of(envelope())}}}}})}}),
        serviceOf(Json{{"id", "s2"},
                       {"location", "Paris"},
                       {"protocol_id", "vless"},
                       {"protocols", Json::array({Json{{"id", "vless"},
                                                       {"artefacts", Json{{"client_url_txt", base64Of(kVlessLink)}}}}})}}),
        serviceOf(Json{{"id", kEnrollingService},
                       {"location", "Oslo"},
                       {"configuration_summary", true},
                       {"protocol_id", "korvel-draxo"},
                       {"protocols", Json::array({Json{{"id", "korvel-draxo"}, {"artefact_kinds", Json::array({"config_json"})}}})}}),
    };
    AppCliControlSources sources;
    sources.signedIn = [] { return MyAPI::auth(); };
    sources.activeServices = [this] { return async::makeReadyFuture(DataOrFailure<ActiveServiceList>::data(services)); };
    sources.cachedServices = [this] {
      return async::makeReadyFuture(std::optional<CachedActiveServices>(CachedActiveServices{services}));
    };
    backend = std::make_shared<AppCliControlBackend>(std::move(sources), &executor);
  }
  ~DraxoControlRoadTest() override {
    backend.reset();
    executor.runUntilIdle();
    ReconnectHold::configure({});
    DraxoEnrollment::reset();
    DraxoProfileCache::configure({});
    DraxoVPNProtocol::configure({});
    WindowsVPNProtocol::configure({});
    TokenRefresh::reset();
  }

  static ActiveServicePtr serviceOf(const Json& json) { return ActiveService::fromJson(json); }
  static std::string wireGuard() {
    return "[Interface]\nPrivateKey = qXCZmO2yVbA3fw9gjgL9E0YbirwRMynr6AtOuZ9Ys6s=\nAddress = 10.0.0.2/32\n[Peer]\n"
           "PublicKey = 0xqalJ3hM6atnT++vgUz9stxq5n5hFo/1Cxm4BudOJg=\nAllowedIPs = 0.0.0.0/0\nEndpoint = 192.0.2.1:51820\n";
  }
  // A profile for this device's key, signed by the built-in root.
  std::string envelope() const {
    Json payload = json::parseStrict(signing::sampleProfile(clock.wallNow()).marshalJSON()).value();
    payload["issued_at"] = time::formatIso8601(clock.wallNow());
    payload["credential"] = Json{{"key_id", keyId}, {"public_key", publicKey}};
    const std::string text = json::writeCompact(payload, json::Utf8Policy::RefuseInvalid).value();
    return signing::signPayload(root, crypto::asBytes(text), {}).marshalJSON();
  }
  static std::string path(const std::string& service, const std::string& action) {
    return url("/services/" + service + "/draxo/" + action);
  }

  std::string statusJson() { return await(backend->status()).toJson().dump(); }
  CliStatus connect(CliConnectRequest request) { return await(backend->connect(std::move(request))); }
  // The CliError a command fails with, as "code: message".
  template <class T>
  std::string refusal(async::Future<T> f) {
    settle(f);
    if (!f.hasError()) return "no refusal";
    try {
      std::rethrow_exception(f.error());
    } catch (const CliError& e) {
      return e.code() + ": " + e.text();
    } catch (...) {
      return "other: " + async::describe(f.error());
    }
  }
  std::vector<std::string> stoppedOperations() const {
    std::vector<std::string> ids;
    for (const auto& call : runner.draxo.calls()) {
      if (call.method == "disconnect") ids.push_back(call.text("operation_id"));
    }
    return ids;
  }
  std::string startedOperation(std::size_t index) const {
    std::size_t seen = 0;
    for (const auto& call : runner.draxo.calls()) {
      if (call.method == "connect" && seen++ == index) return call.text("operation_id");
    }
    return "<none>";
  }
  bool traced(const std::string& fragment) const { return testing::traceContains(logs, fragment); }

  signing::TestTrustRoot root = signing::TestTrustRoot::fromSeed("draxo-test-1", crypto::asBytes(kBuiltInRootSeed)).value();
  korvel::testing::fakes::FakeRunner runner{executor};
  testing::ScopedConnectionState controller;
  std::shared_ptr<plugins::FakeSecureStorage> keys = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::string keyId;
  std::string publicKey;
  ActiveServiceList services;
  std::shared_ptr<AppCliControlBackend> backend;
};

// A second connect to the service whose Draxo tunnel runs answers that it runs and starts
// nothing; the stop afterwards ends that tunnel at once.
TEST_F(DraxoControlRoadTest, ConnectingTheServiceThatRunsAnswersThatItRuns) {
  EXPECT_EQ(connect({.service = kDraxoService, .wait = true}).state, "connected");
  ASSERT_EQ(runner.draxo.callCount("connect"), 1u);
  const std::string running = startedOperation(0);

  for (const std::optional<std::string>& protocol : {std::optional<std::string>(), std::optional<std::string>("korvel-draxo")}) {
    SCOPED_TRACE(protocol.value_or("no protocol"));
    const CliStatus again = connect({.service = kDraxoService, .protocol = protocol, .wait = true});
    EXPECT_EQ(again.state, "connected");
    EXPECT_EQ(again.service, kDraxoService);
    EXPECT_EQ(again.protocol, "korvel-draxo");
  }
  EXPECT_EQ(runner.draxo.callCount("connect"), 1u) << "nothing was started again";
  EXPECT_TRUE(traced("connectService: " + kDraxoService + " already runs over korvelDraxo"));

  const time::MonoTime before = clock.now();
  EXPECT_EQ(refusal(backend->disconnect()), "no refusal");
  EXPECT_LT(clock.now() - before, 2s);
  EXPECT_EQ(stoppedOperations(), std::vector<std::string>{running});
  EXPECT_EQ(runner.draxo.phase(), 0) << "the tunnel is down";
  EXPECT_EQ(statusJson(), R"({"state":"disconnected","next_protocol":"korvel-draxo","signed_in":true})");
}

// A connect to another service while the Draxo tunnel runs moves the tunnel: the running
// tunnel is stopped by its own operation id before the other engine is started. When that
// start fails, nothing runs and the app says so; the next connect of the Draxo service picks
// Draxo again, not the kind that just failed or the service's other protocol.
TEST_F(DraxoControlRoadTest, ConnectingAnotherServiceMovesTheTunnelAndAFailedStartLeavesNothingBehind) {
  ASSERT_EQ(connect({.service = kDraxoService, .wait = true}).state, "connected");
  const std::string running = startedOperation(0);
  runner.vpn.script("connect", {Reply::hold()});

  auto moving = backend->connect({.service = "s2", .protocol = "vless", .wait = true});
  executor.advanceUntil([&] { return runner.vpn.nextHeld("connect").has_value(); }, 30s);
  ASSERT_TRUE(runner.vpn.nextHeld("connect")) << "the other engine was asked to start";
  EXPECT_EQ(stoppedOperations(), std::vector<std::string>{running});
  EXPECT_EQ(runner.draxo.phase(), 0) << "the Draxo tunnel went down before the other start";
  EXPECT_TRUE(traced("connectService: moving the tunnel of " + kDraxoService));
  runner.vpn.nextHeld("connect")->fail(kNoXrayEngine.first, kNoXrayEngine.second);

  EXPECT_EQ(refusal(moving), "tunnel_failed: the tunnel to Paris over " + std::string(displayName(VPNProtocolType::vless)) +
                                 " did not come up: <" + ConnectFailureText::kEngineUnavailableKey + ">");
  EXPECT_FALSE(MyVPN::state().activeServiceId);

  // The status says what happened in the customer's words, for the kind that failed.
  EXPECT_EQ(statusJson(), std::string(R"({"state":"failed","protocol":"vless","last_error":"<)") +
                              ConnectFailureText::kEngineUnavailableKey + R"(>","next_protocol":"korvel-draxo","signed_in":true})");
  EXPECT_EQ(refusal(backend->disconnect()), "not_running: nothing is connected");

  const CliStatus back = connect({.service = kDraxoService, .wait = true});
  EXPECT_EQ(back.state, "connected");
  EXPECT_EQ(back.protocol, "korvel-draxo");
  EXPECT_EQ(runner.draxo.callCount("connect"), 2u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
}

// A connect to another Draxo service while a Draxo tunnel runs stops that tunnel as a move: its
// "disconnect" says so, and the runner keeps the tunnel's place for the start that follows. A
// stop that makes way for another kind's start, and a plain stop, say nothing of a move.
TEST_F(DraxoControlRoadTest, OnlyAMoveToAnotherDraxoServiceStopsTheTunnelAsAMove) {
  struct Case {
    const char* name;
    std::optional<CliConnectRequest> next;  // none: a plain stop
    bool moving;
  };
  const std::vector<Case> cases = {
      {"to_draxo", CliConnectRequest{.service = kOtherDraxoService, .wait = true}, true},
      {"to_vless", CliConnectRequest{.service = "s2", .protocol = "vless", .wait = true}, false},
      {"plain_stop", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(connect({.service = kDraxoService, .wait = true}).state, "connected");
    const std::string running = startedOperation(runner.draxo.callCount("connect") - 1);
    if (c.next) {
      const CliStatus moved = connect(*c.next);
      EXPECT_EQ(moved.state, "connected");
      EXPECT_EQ(moved.service, c.next->service);
    } else {
      EXPECT_EQ(refusal(backend->disconnect()), "no refusal");
    }
    std::optional<korvel::testing::fakes::RecordedCall> stop;
    for (const auto& call : runner.draxo.calls()) {
      if (call.method == "disconnect" && call.text("operation_id") == running) stop = call;
    }
    ASSERT_TRUE(stop) << "the running tunnel was stopped by its operation id";
    const toolkit::channels::EncodableValue* moving = stop->argument("moving");
    EXPECT_EQ(moving != nullptr && *moving == toolkit::channels::EncodableValue(true), c.moving);
    if (!c.moving) {
      EXPECT_EQ(moving, nullptr) << "a stop that is no move is sent as before";
    }
    if (c.next) {
      EXPECT_EQ(refusal(backend->disconnect()), "no refusal");
    }
    EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::disconnected);
  }
}

// A start that fails while the engine of the running tunnel could not tell whether it still
// runs leaves the controller's picture as it was: the Draxo tunnel is still the one that runs
// (service, protocol, driver), and a stop ends it by its operation id.
TEST_F(DraxoControlRoadTest, AFailedStartNeverChangesWhatTheAppBelievesRuns) {
  ASSERT_EQ(connect({.service = kDraxoService, .wait = true}).state, "connected");
  const std::string running = startedOperation(0);
  const VpnDriver draxo = MyVPN::state().activeProtocol;
  runner.draxo.script("status", {Reply::error("CORE_BUSY", "the engine did not answer")});
  runner.vpn.script("connect", {Reply::error(kNoXrayEngine.first, kNoXrayEngine.second)});

  EXPECT_EQ(refusal(backend->connect({.service = "s2", .protocol = "vless", .wait = true})).rfind("tunnel_failed: ", 0),
            0u);
  EXPECT_TRUE(stoppedOperations().empty());
  EXPECT_EQ(runner.draxo.phase(), 2) << "the Draxo tunnel still runs";
  EXPECT_EQ(MyVPN::state().activeProtocol, draxo);
  EXPECT_EQ(MyVPN::state()._selectedProtocol, VPNProtocolType::korvelDraxo);
  EXPECT_EQ(MyVPN::state().activeServiceId, kDraxoService);
  EXPECT_EQ(statusJson(),
            R"({"state":"connected","service":"1001","service_name":"Helsinki","protocol":"korvel-draxo","endpoint":"192.0.2.10","location":"Helsinki","signed_in":true})");

  EXPECT_EQ(refusal(backend->disconnect()), "no refusal");
  EXPECT_EQ(stoppedOperations(), std::vector<std::string>{running});
  EXPECT_EQ(runner.draxo.phase(), 0);
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::disconnected);
  EXPECT_FALSE(MyVPN::state().activeServiceId);
}

// A connect that is still enrolling the device is "connecting" from the moment it was taken,
// in the status and in the status events; a stop then cancels it before anything reaches
// the runner, and the stop is a success.
TEST_F(DraxoControlRoadTest, AConnectOnItsWayIsConnectingAndAStopDuringTheEnrolmentEndsIt) {
  const Json challenge{{"challenge", std::string(DraxoEnrollment::kChallengeContext) + "c-1"},
                       {"challenge_id", "ch-1"},
                       {"expires_at", time::formatIso8601(clock.wallNow() + 5min)}};
  fake->on("POST", path(kEnrollingService, "challenge"), success(challenge).after(10s));
  std::vector<std::string> events;
  async::StreamSubscription following =
      backend->statusChanges().listen([&](const CliStatus& s) { events.push_back(s.state); });
  executor.runUntilIdle();

  const CliStatus answer = connect({.service = kEnrollingService});
  EXPECT_EQ(answer.state, "connecting");
  executor.runUntilIdle();
  EXPECT_EQ(events, std::vector<std::string>{"connecting"}) << "heard at once, not at the next poll";
  const std::string connecting =
      R"({"state":"connecting","service":"svc-2002","service_name":"Oslo","protocol":"korvel-draxo","location":"Oslo","signed_in":true})";
  EXPECT_EQ(statusJson(), connecting);
  executor.advanceUntil([&] { return fake->requestCount("POST", path(kEnrollingService, "challenge")) == 1; }, 5s);
  ASSERT_EQ(fake->requestCount("POST", path(kEnrollingService, "challenge")), 1u) << "the device is enrolling";
  EXPECT_EQ(statusJson(), connecting);

  EXPECT_EQ(refusal(backend->disconnect()), "no refusal");
  settle(async::delay(30s));
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u) << "nothing reached the runner to stop";
  EXPECT_EQ(fake->requestCount("POST", path(kEnrollingService, "enroll")), 0u);
  EXPECT_FALSE(traced("holds no stop of the running operation"));
  EXPECT_EQ(statusJson(), R"({"state":"disconnected","next_protocol":"korvel-draxo","signed_in":true})");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "disconnected");
  following.cancel();
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

}  // namespace
}  // namespace korvel::app
