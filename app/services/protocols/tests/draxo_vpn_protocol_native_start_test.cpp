// The driver's native start against the fake runner channel: the request it sends, the one
// owned operation per start, the stop that names it and the retirement of the running
// session, the checks that keep a start that is no longer wanted from the runner, and how
// the runner's answers become results.

#include <gtest/gtest.h>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/protocols/draxo_trust_roots.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/hex.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace channels = toolkit::channels;
using korvel::testing::fakes::Reply;

class SignedIn final : public AccountSessionState {
 public:
  int accountRevision() const override { return revision; }
  int authenticationGeneration() const override { return 1; }
  std::optional<std::string> accessToken() const override { return "token-" + owner; }
  std::string accessTokenOwner(const std::optional<std::string>& token) const override {
    return token && token->rfind("token-", 0) == 0 ? token->substr(6) : "";
  }
  int revision = 4;
  std::string owner = "user-1";
};

class DraxoNativeStartTest : public testing::AppLoopTest {
 protected:
  DraxoNativeStartTest() {
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    driver->serviceId = "svc-1";
    driver->onPhysicalStart = [this](PhysicalStop stop) { receipts.push_back(std::move(stop)); };
  }
  ~DraxoNativeStartTest() override { DraxoVPNProtocol::configure({}); }

  DraxoVPNProtocol::NativeStart start(json::Json payload = json::Json::object()) {
    DraxoVPNProtocol::NativeStart s{.scope = captureAccountRequestScope(account)};
    s.envelope = R"({"schema_version":1,"key_id":"draxo-test-1","payload":"e30=","signature":"c2ln"})";
    s.generation = DraxoVPNProtocol::operationEpoch();
    s.onNativeIssued = [this] { ++issued; };
    if (payload.empty()) payload["device_id"] = "dev-1";
    s.payload = std::move(payload);
    s.identity = DraxoIdentity::fromSeed("key-1", crypto::Bytes(32, 7));
    seed = s.identity.seed;
    return s;
  }
  toolkit::async::Future<std::optional<ConnectResult>> begin(DraxoVPNProtocol::NativeStart s) {
    return driver->_startNative(std::move(s));
  }
  std::optional<ConnectResult> run(DraxoVPNProtocol::NativeStart s) { return await(begin(std::move(s))); }

  const korvel::testing::fakes::RecordedCall& connectCall() {
    const auto* call = runner.draxo.lastCall("connect");
    if (call == nullptr) throw std::runtime_error("no connect was sent");
    return *call;
  }
  static std::string errorOf(const toolkit::async::Future<bool>& f) {
    try {
      std::rethrow_exception(f.error());
    } catch (const channels::ChannelError& e) {
      return e.code() + " / " + e.errorMessage().value_or("");
    } catch (...) {
      return "other";
    }
  }

  korvel::testing::fakes::FakeRunner runner{executor};
  SignedIn account;
  std::shared_ptr<DraxoVPNProtocol> driver = std::make_shared<DraxoVPNProtocol>();
  std::vector<PhysicalStop> receipts;
  std::shared_ptr<crypto::Bytes> seed;
  int issued = 0;
};

TEST_F(DraxoNativeStartTest, AStartIsOneOwnedOperationAndItsStopRetiresTheSession) {
  driver->appRouteExits = {{"browser.exe", "direct"}};
  const int generation = DraxoVPNProtocol::operationEpoch();
  EXPECT_EQ(run(start()), std::nullopt);

  const auto& call = connectCall();
  const DraxoWindowsNativeOperation::Ptr op = driver->windowsOperation;
  ASSERT_TRUE(op);
  EXPECT_TRUE(crypto::isLowerHex(op->operationId(), 32));
  EXPECT_EQ(call.text("operation_id"), op->operationId());
  EXPECT_EQ(runner.draxo.current()->id, op->operationId());
  EXPECT_EQ(call.argument("seed")->get<channels::Bytes>(), channels::Bytes(32, 7));
  EXPECT_EQ(call.text("key_id"), "key-1");
  EXPECT_EQ(call.text("trust_roots"), kDraxoTrustRoots);
  EXPECT_EQ(call.text("service_id"), "svc-1");
  EXPECT_NE(call.text("profile"), "");
  EXPECT_EQ(call.argument("profile_store"), nullptr) << "only a cached envelope is external";
  EXPECT_EQ(*call.argument("app_routes"), channels::EncodableValue(channels::EncodableMap{{"browser.exe", "direct"}}));
  EXPECT_TRUE(call.argument("api_bases")->is<channels::EncodableList>());
  EXPECT_EQ(*seed, crypto::Bytes(32, 0)) << "the app's seed outlived the hand-over";
  EXPECT_EQ(issued, 1);
  ASSERT_EQ(receipts.size(), 1u) << "the stop is published before the dispatch";
  EXPECT_TRUE(driver->attemptFacts.contains("native_ms"));
  ASSERT_TRUE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::_windowsOperationRecord()->operation, op);
  EXPECT_TRUE(driver->startedNativeOperation());
  EXPECT_EQ(await(driver->status()), ConnectionStatus::connected);

  // The published receipt and the driver's disconnect are one stop.
  auto viaReceipt = (*receipts.front())({});
  auto viaDriver = driver->disconnect();
  EXPECT_TRUE(await(viaReceipt));
  EXPECT_TRUE(await(viaDriver));
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 1u);
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), op->operationId());
  EXPECT_TRUE(runner.draxo.drained(op->operationId()));
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::operationEpoch(), generation + 1) << "a retire moves steps in flight out of date";
}

TEST_F(DraxoNativeStartTest, ACachedEnvelopeIsMarkedExternal) {
  auto s = start();
  s.fromCache = true;
  EXPECT_EQ(run(std::move(s)), std::nullopt);
  EXPECT_EQ(connectCall().text("profile_store"), "external");
}

TEST_F(DraxoNativeStartTest, StartsOfOneDriverNeverShareAnOperation) {
  EXPECT_EQ(run(start()), std::nullopt);
  const std::string first = driver->windowsOperation->operationId();
  EXPECT_TRUE(await(driver->disconnect()));
  EXPECT_EQ(run(start()), std::nullopt);
  EXPECT_NE(driver->windowsOperation->operationId(), first);
  EXPECT_EQ(connectCall().text("operation_id"), driver->windowsOperation->operationId());
}

TEST_F(DraxoNativeStartTest, AStopWhileTheStopIsPublishedKeepsTheStartFromTheRunner) {
  std::optional<toolkit::async::Future<bool>> stopped;
  driver->onPhysicalStart = [&](PhysicalStop stop) { stopped = (*stop)({}); };
  EXPECT_EQ(run(start()), (ConnectResult{ConnectResultReason::superseded, std::nullopt}));
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(await(*stopped));
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
  EXPECT_EQ(*seed, crypto::Bytes(32, 0)) << "a start cut short still wipes its seed";
}

TEST_F(DraxoNativeStartTest, AnUnconfirmedStopLeavesTheSessionAndIsAskedAgain) {
  EXPECT_EQ(run(start()), std::nullopt);
  runner.draxo.script("disconnect", {Reply::value(false)});
  EXPECT_FALSE(await(driver->disconnect()));
  EXPECT_TRUE(DraxoVPNProtocol::_windowsOperationRecord()) << "an unconfirmed stop retired the session";
  EXPECT_TRUE(await(driver->disconnect()));
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 2u);
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord());
}

TEST_F(DraxoNativeStartTest, AConfirmedStopOfAnOlderOperationLeavesTheRunningSessionAlone) {
  EXPECT_EQ(run(start()), std::nullopt);
  const DraxoWindowsNativeOperation::Ptr older = driver->windowsOperation;
  EXPECT_TRUE(await(driver->disconnect()));

  auto newer = std::make_shared<DraxoVPNProtocol>();
  newer->serviceId = "svc-1";
  EXPECT_EQ(await(newer->_startNative(start())), std::nullopt);
  const int generation = DraxoVPNProtocol::operationEpoch();
  DraxoVPNProtocol::_retireWindowsOperation(older, nullptr);
  ASSERT_TRUE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::_windowsOperationRecord()->operation, newer->windowsOperation);
  EXPECT_EQ(DraxoVPNProtocol::operationEpoch(), generation);
}

TEST_F(DraxoNativeStartTest, AnAcceptedRestartKeepsTheGeneration) {
  EXPECT_EQ(run(start()), std::nullopt);
  const int generation = DraxoVPNProtocol::operationEpoch();
  const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::capturePolicyRecovery(
      "svc-1", [] { return true; }, captureAccountRequestScope(account));
  auto admission =
      std::make_shared<DraxoPolicyRecoveryRestartAdmission>(DraxoVPNProtocol::readPolicyRecovery(capture));
  ASSERT_TRUE(admission->admitOwnerContinuation(
      {}, [] { return true; }, [] { return true; }, {}, {}));
  EXPECT_TRUE(await(DraxoVPNProtocol::_stopForRestart(driver->windowsOperation, admission)));
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(DraxoVPNProtocol::operationEpoch(), generation);

  // Without an admission the same stop raises it.
  EXPECT_EQ(run(start()), std::nullopt);
  const DraxoPolicyRecoveryCapturePtr stale = DraxoVPNProtocol::capturePolicyRecovery(
      "svc-1", [] { return false; }, captureAccountRequestScope(account));
  auto refused = std::make_shared<DraxoPolicyRecoveryRestartAdmission>(DraxoVPNProtocol::readPolicyRecovery(stale));
  EXPECT_TRUE(await(DraxoVPNProtocol::_stopForRestart(driver->windowsOperation, refused)));
  EXPECT_EQ(DraxoVPNProtocol::operationEpoch(), generation + 1);
}

TEST_F(DraxoNativeStartTest, AProfileWithoutTheSavedRoutingIsRefusedBeforeTheRunner) {
  const auto release = DraxoVPNProtocol::requireSavedRouting("svc-1", 3);
  EXPECT_EQ(run(start()), (ConnectResult{ConnectResultReason::invalidConfig, "DRAXO saved routing not applied"}));
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  EXPECT_EQ(issued, 0);
  release();
}

TEST_F(DraxoNativeStartTest, AStartNoLongerWantedIsCutBeforeTheBridge) {
  bool wanted = true;
  DraxoVPNProtocol::Config config{&runner.appMessenger(), &clock};
  config.native.prepareStartOptions = [&](std::string, std::string) {
    wanted = false;  // the user gave up while the options were built
    return toolkit::async::makeReadyFuture(channels::EncodableMap{{"features", "{}"}});
  };
  DraxoVPNProtocol::configure(config);
  auto s = start();
  s.stillWanted = [&] { return wanted; };
  EXPECT_EQ(run(std::move(s)), (ConnectResult{ConnectResultReason::superseded, "DRAXO start cut before the bridge"}));
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  EXPECT_EQ(issued, 0);
}

TEST_F(DraxoNativeStartTest, TheStartOptionsAreAddedLast) {
  DraxoVPNProtocol::Config config{&runner.appMessenger(), &clock};
  std::vector<std::string> asked;
  config.native.prepareStartOptions = [&](std::string service, std::string device) {
    asked.push_back(service + "/" + device);
    return toolkit::async::makeReadyFuture(
        channels::EncodableMap{{"features", R"({"grant":"g"})"}, {"force_draxo1", true}, {"key_id", "replaced"}});
  };
  config.native.stripLeaseTicket = [](const std::string&) { return std::string(R"({"stripped":true})"); };
  DraxoVPNProtocol::configure(config);
  EXPECT_EQ(run(start()), std::nullopt);
  EXPECT_EQ(asked, std::vector<std::string>{"svc-1/dev-1"});
  EXPECT_EQ(connectCall().text("features"), R"({"grant":"g"})");
  EXPECT_EQ(*connectCall().argument("force_draxo1"), channels::EncodableValue(true));
  EXPECT_EQ(connectCall().text("key_id"), "replaced");
  EXPECT_EQ(connectCall().text("profile"), R"({"stripped":true})");
  EXPECT_EQ(runner.draxo.current()->features, R"({"grant":"g"})");

  // Without a device id in the payload there are no options.
  asked.clear();
  EXPECT_TRUE(await(driver->disconnect()));
  json::Json noDevice = json::Json::object();
  noDevice["profile_type"] = "paid";
  EXPECT_EQ(run(start(noDevice)), std::nullopt);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(connectCall().argument("features"), nullptr);
}

struct AnswerCase {
  const char* name;
  Reply reply;
  ConnectResult expected;
};

class DraxoNativeAnswerTest : public DraxoNativeStartTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DraxoNativeAnswerTest, TheRunnersAnswerBecomesTheResult) {
  runner.draxo.script("connect", {GetParam().reply});
  EXPECT_EQ(run(start()), std::optional<ConnectResult>(GetParam().expected));
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord()) << "a failed start was recorded as running";
  EXPECT_FALSE(driver->splitSummary);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DraxoNativeAnswerTest,
    ::testing::Values(
        AnswerCase{"HandshakeFailed", Reply::error("HANDSHAKE_FAILED", " draxo: carrier failure: timeout "),
                   {ConnectResultReason::platformRejected, "draxo: carrier failure: timeout"}},
        AnswerCase{"RoutesNotApplied",
                   Reply::error("ROUTES_NOT_APPLIED", "system traffic would bypass the tunnel: the best route leaves "
                                                      "through interface 3, not the tunnel's 42"),
                   {ConnectResultReason::platformRejected,
                    "ROUTES_NOT_APPLIED: system traffic would bypass the tunnel: the best route leaves through "
                    "interface 3, not the tunnel's 42"}},
        AnswerCase{"CancelledByTheRunner",
                   Reply::error("CONNECT_CANCELLED", "Original Windows operation was canceled"),
                   {ConnectResultReason::superseded, "CONNECT_CANCELLED: Original Windows operation was canceled"}},
        AnswerCase{"CodeWithoutMessage", Reply::error("WORKER_FAILED"),
                   {ConnectResultReason::platformRejected, "DRAXO_START_DECLINED: platform error WORKER_FAILED"}},
        AnswerCase{"FalseAtOnce", Reply::value(false),
                   {ConnectResultReason::platformRejected,
                    "DRAXO_START_DECLINED: native bridge returned false after 0 ms"}},
        AnswerCase{"FalseAfterLong", Reply::after(30s, Reply::value(false)),
                   {ConnectResultReason::platformRejected,
                    "DRAXO_START_TIMEOUT: native bridge returned false after 30000 ms"}},
        AnswerCase{"NotATruthValue", Reply::value("yes"),
                   {ConnectResultReason::platformRejected,
                    "DRAXO_START_DECLINED: native bridge returned false after 0 ms"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DraxoNativeStartTest, AStartOvertakenWhileTheRunnerWorksIsSuperseded) {
  runner.draxo.script("connect", {Reply::hold()});
  auto pending = begin(start());
  executor.runUntilIdle();
  ASSERT_EQ(runner.draxo.held("connect").size(), 1u);
  DraxoVPNProtocol::_raiseOperationEpoch();  // a newer connect began
  executor.advance(2s);
  runner.draxo.nextHeld("connect")->release();
  EXPECT_EQ(await(pending), (ConnectResult{ConnectResultReason::superseded, "DRAXO start superseded by a newer attempt"}));
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(driver->attemptFacts["native_ms"], 2000);
}

TEST_F(DraxoNativeStartTest, ARunnerThatNamesNoOperationsGetsNoOperationId) {
  runner.draxo.script("capabilities", {Reply::value(channels::EncodableMap{{"wire_major", 1}, {"packet_adapter", true}})});
  runner.draxo.script("disconnect", {Reply::value(true)});
  EXPECT_EQ(run(start()), std::nullopt);
  EXPECT_EQ(connectCall().argument("operation_id"), nullptr);
  EXPECT_TRUE(receipts.empty()) << "a stop of an unnamed operation is not published";
  EXPECT_TRUE(await(driver->disconnect()));
  EXPECT_TRUE(runner.draxo.lastCall("disconnect")->arguments.isNull());
}

TEST_F(DraxoNativeStartTest, TheSplitSummaryFollowsTheStartedTunnel) {
  driver->appRouteExits = {{"game.exe", "svc-2"}};
  driver->excludedApps = {"bank.exe"};
  auto s = start();
  json::Json envelope = json::Json::parse(s.envelope);
  envelope["routing"] = R"({"rules":[{"d":"a"},{"d":"b"},{"d":"c"}]})";
  s.envelope = envelope.dump();
  s.payload["routing_sha256"] = "00";
  EXPECT_EQ(run(std::move(s)), std::nullopt);
  ASSERT_TRUE(driver->splitSummary);
  EXPECT_EQ(await(*driver->splitSummary), (DraxoSplitSummary{"mixed", 3, 2, true}));
}

TEST_F(DraxoNativeStartTest, ADriverThatStartedNothingSendsNoStop) {
  auto stop = settle(driver->disconnect());
  EXPECT_EQ(errorOf(stop), "OPERATION_UNKNOWN / No original Windows operation belongs to this handler");
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
}

}  // namespace
}  // namespace korvel::app
