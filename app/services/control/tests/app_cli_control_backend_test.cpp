#include "app/services/control/app_cli_control_backend.h"

#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/control/cli_control_router.h"
#include "app/services/control/cli_error.h"
#include "app/services/control/cli_free_location.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
using korvel::testing::fakes::FakeServiceState;
using korvel::testing::fakes::Reply;
using namespace std::chrono_literals;

constexpr const char* kProfile =
    "[Interface]\nPrivateKey = qXCZmO2yVbA3fw9gjgL9E0YbirwRMynr6AtOuZ9Ys6s=\nAddress = 10.0.0.2/32\n\n[Peer]\n"
    "PublicKey = 0xqalJ3hM6atnT++vgUz9stxq5n5hFo/1Cxm4BudOJg=\nAllowedIPs = 0.0.0.0/0\n"
    "Endpoint = 192.0.2.1:51820\n";

ActiveServicePtr service(const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); }

std::string profileBase64() { return crypto::base64Encode(crypto::asBytes(std::string(kProfile))); }

class AppCliControlBackendTest : public testing::AppLoopTest {
 protected:
  AppCliControlBackendTest() {
    // A tunnel's own calls to the backend (its health, its polls and diagnostics) go to a
    // scripted one on virtual time that has nothing for them.
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, api));
    api->setHandler([](const toolkit::http::FakeRequest& r) {
      if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, {{"status", "success"}});
      return toolkit::http::FakeReply::json(503, json::Json::object());
    });
    DraxoCanary::reset();
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    WindowsVPNProtocol::configure({&runner.appMessenger()});
    services = {service(R"({"id":"s1","location":"Berlin 1","ipv4":"192.0.2.10","renewal_date":"2027-01-31","protocol_id":"wireguard","config_base64":")" +
                        profileBase64() + "\"}"),
                service(R"({"id":"s2","location":" Berlin 2 ","ipv4":"192.0.2.20"})"),
                service(R"({"id":"s3","location":"  "})")};
    backend = std::make_shared<AppCliControlBackend>(sources(), &executor);
  }
  ~AppCliControlBackendTest() override {
    backend.reset();
    executor.runUntilIdle();
    DraxoVPNProtocol::configure({});
    WindowsVPNProtocol::configure({});
    ApiEndpoint::setContext({});
  }

  AppCliControlSources sources() {
    AppCliControlSources s;
    s.signedIn = [this] { return signedIn; };
    s.activeServices = [this] {
      ++serviceFetches;
      if (fetchHangs) return hungFetch.future();
      return async::makeReadyFuture(servicesAnswer ? *servicesAnswer : DataOrFailure<ActiveServiceList>::data(services));
    };
    s.accountInfo = [this] {
      return async::makeReadyFuture(DataOrFailure<AccountInfo>::data(AccountInfo::fromJson({{"email", email}})));
    };
    s.accountSessions = [this] { return async::makeReadyFuture(sessionsAnswer); };
    s.revokeAccountSession = [this](std::int64_t id) {
      revoked.push_back(id);
      return async::makeReadyFuture(revokeAnswer);
    };
    s.revokeOtherAccountSessions = [this] { return async::makeReadyFuture(revokeOthersAnswer); };
    s.cachedServices = [this]() -> async::Future<std::optional<CachedActiveServices>> {
      if (cacheFails) return async::makeFailedFuture<std::optional<CachedActiveServices>>(
          std::make_exception_ptr(std::runtime_error("unreadable")));
      if (nothingKept) return async::makeReadyFuture(std::optional<CachedActiveServices>());
      return async::makeReadyFuture(std::optional<CachedActiveServices>(CachedActiveServices{services}));
    };
    s.draxoConnectionModeFor = [this](const std::string& id) -> std::optional<std::string> {
      return id == "s1" ? draxoMode : std::nullopt;
    };
    s.draxoNativeMissing = [this] { return draxoMissing; };
    return s;
  }

  template <class T>
  T value(async::Future<T> f) {
    return await(f);
  }
  // The CliError a command fails with.
  template <class T>
  std::pair<std::string, std::string> refusal(async::Future<T> f) {
    settle(f);
    if (!f.hasError()) {
      ADD_FAILURE() << "succeeded";
      return {};
    }
    try {
      std::rethrow_exception(f.error());
    } catch (const CliError& e) {
      return {e.code(), e.text()};
    } catch (...) {
      ADD_FAILURE() << async::describe(f.error());
    }
    return {};
  }
  static std::string textMember(const json::Json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
  }
  // "state service" of a ready connect answer.
  static std::string textOf(async::Future<CliStatus>& f) {
    if (!f.isReady() || f.hasError()) return "-";
    const CliStatus& status = f.value();
    return status.state + " " + status.service.value_or("-");
  }
  std::string statusJson() { return value(backend->status()).toJson().dump(); }

  async::Executor::Scope scope{executor};
  korvel::testing::fakes::FakeRunner runner{executor};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> api = toolkit::http::FakeHttpAdapter::create(executor);
  testing::ScopedConnectionState controller;
  ActiveServiceList services;
  bool signedIn = true;
  std::string email = "me@example.test";
  std::optional<DataOrFailure<ActiveServiceList>> servicesAnswer;
  int serviceFetches = 0;
  // A services read that does not answer (the request stuck while a tunnel moves).
  bool fetchHangs = false;
  async::Completer<DataOrFailure<ActiveServiceList>> hungFetch;
  DataOrFailure<std::vector<AccountSession>> sessionsAnswer = DataOrFailure<std::vector<AccountSession>>::data({});
  DataOrFailure<> revokeAnswer;
  DataOrFailure<int> revokeOthersAnswer = DataOrFailure<int>::data(3);
  std::vector<std::int64_t> revoked;
  bool cacheFails = false;
  // The app keeps no list (its home screen has read none yet).
  bool nothingKept = false;
  std::optional<std::string> draxoMode;
  bool draxoMissing = false;
  std::shared_ptr<AppCliControlBackend> backend;
};

constexpr const char* kNotSignedIn = "the KorvelVPN app is not signed in; sign in from its window";

TEST_F(AppCliControlBackendTest, SignedOut) {
  signedIn = false;
  EXPECT_EQ(statusJson(), R"({"state":"disconnected","signed_in":false})");
  const std::pair<std::string, std::string> notSignedIn{"not_signed_in", kNotSignedIn};
  EXPECT_EQ(refusal(backend->services()), notSignedIn);
  EXPECT_EQ(refusal(backend->devices()), notSignedIn);
  EXPECT_EQ(refusal(backend->revokeDevice(4)), notSignedIn);
  EXPECT_EQ(refusal(backend->revokeOtherDevices()), notSignedIn);
  EXPECT_EQ(refusal(backend->connect({.service = "s1"})), notSignedIn);
  EXPECT_EQ(serviceFetches, 0);
  const CliAccount account = value(backend->account());
  EXPECT_EQ(account.toJson().dump(), R"x({"signed_in":false,"store":"the KorvelVPN app (sign in from its window)"})x");

  // A WireGuard profile needs no account.
  const CliStatus up = value(backend->connect({.configText = kProfile, .wait = true}));
  EXPECT_EQ(up.toJson().dump(), R"({"state":"connected","protocol":"wireguard","signed_in":false})");
  ASSERT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(runner.vpn.lastCall("wireguardConnect")->text("config") + "\n", kProfile) << "the decoded profile, trimmed";
}

TEST_F(AppCliControlBackendTest, TheEmailShowsFor300SecondsAfterAuthStatus) {
  EXPECT_EQ(statusJson(), R"({"state":"disconnected","next_protocol":"korvel-draxo","signed_in":true})");
  EXPECT_EQ(value(backend->account()).toJson().dump(),
            R"({"signed_in":true,"email":"me@example.test","store":"the KorvelVPN app"})");
  clock.advance(std::chrono::seconds(299));
  EXPECT_EQ(statusJson(), R"({"state":"disconnected","next_protocol":"korvel-draxo","signed_in":true,"email":"me@example.test"})");
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(statusJson(), R"({"state":"disconnected","next_protocol":"korvel-draxo","signed_in":true})");
  value(backend->account());
  EXPECT_EQ(statusJson(), R"({"state":"disconnected","next_protocol":"korvel-draxo","signed_in":true,"email":"me@example.test"})");
}

struct StatusCase {
  const char* name;
  ConnectionStatus tunnel;
  std::optional<ConnectResult> last;
  const char* json;
};

TEST_F(AppCliControlBackendTest, StatusStates) {
  // A failure is told in the customer's words (its translation key here, with no texts
  // loaded), never in the controller's or the runner's own.
  const ConnectResult failed{ConnectResultReason::timeout, "no port candidate"};
  const std::vector<StatusCase> cases = {
      {"connecting", ConnectionStatus::connecting, std::nullopt,
       R"({"state":"connecting","service":"s2","service_name":"Berlin 2","protocol":"korvel-draxo","endpoint":"192.0.2.20","location":" Berlin 2 ","signed_in":true})"},
      {"connected", ConnectionStatus::connected, failed,
       R"({"state":"connected","service":"s2","service_name":"Berlin 2","protocol":"korvel-draxo","endpoint":"192.0.2.20","location":" Berlin 2 ","signed_in":true})"},
      {"disconnecting", ConnectionStatus::disconnecting, std::nullopt,
       R"({"state":"connected","service":"s2","service_name":"Berlin 2","protocol":"korvel-draxo","endpoint":"192.0.2.20","location":" Berlin 2 ","signed_in":true})"},
      {"failed", ConnectionStatus::disconnected, failed,
       R"({"state":"failed","service":"s2","service_name":"Berlin 2","protocol":"korvel-draxo","endpoint":"192.0.2.20","location":" Berlin 2 ","last_error":"connection_timeout_please_try_again","signed_in":true})"},
      {"disconnected_after_success", ConnectionStatus::disconnected, ConnectResult{ConnectResultReason::success, std::nullopt},
       R"({"state":"disconnected","service":"s2","service_name":"Berlin 2","endpoint":"192.0.2.20","location":" Berlin 2 ","signed_in":true})"},
      {"unknown", ConnectionStatus::unknown, failed,
       R"({"state":"failed","service":"s2","service_name":"Berlin 2","protocol":"korvel-draxo","endpoint":"192.0.2.20","location":" Berlin 2 ","last_error":"connection_timeout_please_try_again","signed_in":true})"},
  };
  for (const StatusCase& c : cases) {
    // The selected Draxo kind is asked first (no driver adopted yet); an engine that cannot
    // tell answers an error.
    MyVPN::state().activeProtocol.reset();
    if (c.tunnel == ConnectionStatus::unknown) {
      runner.draxo.setDefault("status", Reply::error("CORE_BUSY"));
    } else {
      runner.draxo.setDefault("status", Reply::value(std::string(connectionStatusName(c.tunnel))));
    }
    MyVPN::state().activeServiceId = "s2";
    MyVPN::state().lastConnectResult = c.last;
    EXPECT_EQ(statusJson(), c.json) << c.name;
  }
}

TEST_F(AppCliControlBackendTest, AServiceMissingFromTheCacheOrAnUnreadableCacheKeepsOnlyItsId) {
  runner.draxo.setDefault("status", Reply::value("connected"));
  MyVPN::state().activeServiceId = "gone";
  EXPECT_EQ(statusJson(), R"({"state":"connected","service":"gone","protocol":"korvel-draxo","signed_in":true})");
  MyVPN::state().activeServiceId = "s1";
  cacheFails = true;
  EXPECT_EQ(statusJson(), R"({"state":"connected","service":"s1","protocol":"korvel-draxo","signed_in":true})");
}

// The free tier's cities as its "locations" call lists them.
const char* const kFreeLocations = R"([
  {"city_id": 11, "label": "fra-1", "country_code": "DE", "available": true, "city_code": "fra"},
  {"city_id": 21, "label": "ams-1", "country_code": "NL", "available": true, "city_code": "ams"},
  {"city_id": 31, "label": "xyz-1", "country_code": "FI", "available": true, "city_code": "xyz"},
  {"city_id": 41, "label": "xyz-2", "available": true}
])";

TEST(FreeExitLocationTest, TheExitCityIsNamedByItsCityElseItsCountry) {
  const std::vector<FreeVpnLocation> locations = FreeVpnLocation::listFromJson(json::parse(kFreeLocations).value());
  const std::vector<std::pair<std::int64_t, std::optional<std::string>>> cases = {
      {21, "Amsterdam, NL"},
      {11, "Frankfurt, DE"},
      {31, "Finland"},        // a city the table does not know: its country
      {41, std::nullopt},     // neither a city nor a country
      {99, std::nullopt},     // no such city
  };
  for (const auto& [city, place] : cases) EXPECT_EQ(freeExitLocation(locations, city), place) << city;
}

// A free session's service is in no kept list and names no place: the status names the
// session's exit city (the last of its cities) from the free tier's data, read once for
// the session, and nothing for a session that is not the account's running one.
TEST_F(AppCliControlBackendTest, AConnectedFreeSessionIsPlacedAtItsExitCity) {
  const std::string session = "0f6c2a3e-8d2b-4c61-9a57-3b2f1e0d9c84";
  std::string running = session;
  int freeCalls = 0;
  api->setHandler([&](const toolkit::http::FakeRequest& r) {
    if (r.url.ends_with("/free-vpn/status")) {
      ++freeCalls;
      return toolkit::http::FakeReply::json(
          200, {{"status", "success"},
                {"data", {{"session", {{"session_id", running}, {"state", "active"}, {"city_ids", {41, 21}}}}}}});
    }
    if (r.url.ends_with("/free-vpn/locations")) {
      ++freeCalls;
      return toolkit::http::FakeReply::json(
          200, {{"status", "success"}, {"data", {{"locations", json::parse(kFreeLocations).value()}}}});
    }
    if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, {{"status", "success"}});
    return toolkit::http::FakeReply::json(503, json::Json::object());
  });
  testing::signInForTest("1001");
  runner.draxo.setDefault("status", Reply::value("connected"));
  MyVPN::state().activeServiceId = "free:" + session;
  const std::string placed = R"({"state":"connected","service":"free:)" + session +
                             R"(","protocol":"korvel-draxo","location":"Amsterdam, NL","signed_in":true})";
  EXPECT_EQ(statusJson(), placed);
  const int reads = freeCalls;
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(statusJson(), placed);
  EXPECT_EQ(freeCalls, reads) << "a session's place is read once";

  // Another session runs for the account: this one is placed nowhere.
  const std::string other = "7d1e5b20-3c4f-4a8e-b6d9-2e0f1a3c5b7d";
  MyVPN::state().activeServiceId = "free:" + other;
  EXPECT_EQ(statusJson(), R"({"state":"connected","service":"free:)" + other +
                              R"(","protocol":"korvel-draxo","signed_in":true})");
  running = other;
  clock.advance(AppCliControlBackend::kFreePlaceRetry);
  EXPECT_EQ(textMember(value(backend->status()).toJson(), "location"), "Amsterdam, NL")
      << "a place not found is read again later";

  // The saved free entry names no session: nothing is asked.
  const int before = freeCalls;
  MyVPN::state().activeServiceId = "free:saved";
  EXPECT_EQ(textMember(value(backend->status()).toJson(), "location"), "");
  EXPECT_EQ(freeCalls, before);
}

TEST_F(AppCliControlBackendTest, ServicesAreFetchedAnewEachTime) {
  MyVPN::state().activeServiceId = "s2";
  const json::Json list = cliRecordsToJson(value(backend->services()));
  EXPECT_EQ(list.dump(),
            R"([{"id":"s1","name":"Berlin 1","location":"Berlin 1","host":"192.0.2.10","expires":"2027-01-31","protocols":["wireguard"]},)"
            R"({"id":"s2","name":"Berlin 2","location":" Berlin 2 ","host":"192.0.2.20","current":true},)"
            R"({"id":"s3","name":"service s3","location":"  "}])");
  value(backend->services());
  EXPECT_EQ(serviceFetches, 2);
}

TEST_F(AppCliControlBackendTest, ServiceListFailures) {
  servicesAnswer = DataOrFailure<ActiveServiceList>::expected("the server is busy");
  EXPECT_EQ(refusal(backend->services()), (std::pair<std::string, std::string>{"upstream_error", "the server is busy"}));
  servicesAnswer = DataOrFailure<ActiveServiceList>();
  EXPECT_EQ(refusal(backend->services()), (std::pair<std::string, std::string>{"upstream_error", "the account did not answer"}));
  servicesAnswer = DataOrFailure<ActiveServiceList>::data({});
  EXPECT_EQ(refusal(backend->connect({})), (std::pair<std::string, std::string>{"no_such_service", "this account has no active VPNs"}));
}

struct PickCase {
  const char* name;
  std::optional<std::string> active;
  std::optional<std::string> asked;
  const char* picked;  // empty: refused
  const char* code;
  const char* message;
};

TEST_F(AppCliControlBackendTest, ServiceChoice) {
  const std::vector<PickCase> cases = {
      {"nothing_asked_active", "s2", std::nullopt, "s2", "", ""},
      {"nothing_asked_first", std::nullopt, std::nullopt, "s1", "", ""},
      {"active_not_in_list", "zz", std::nullopt, "s1", "", ""},
      {"exact_id", std::nullopt, "s3", "s3", "", ""},
      {"unique_part_any_case", std::nullopt, "LIN 2", "s2", "", ""},
      {"generated_name", std::nullopt, "service s3", "s3", "", ""},
      {"several", std::nullopt, "berlin", "", "bad_request", "\"berlin\" matches several VPNs: s1 Berlin 1, s2 Berlin 2"},
      {"none", std::nullopt, "Paris", "", "no_such_service",
       "no VPN matches \"Paris\" (have: s1 Berlin 1, s2 Berlin 2, s3 service s3)"},
  };
  for (const PickCase& c : cases) {
    MyVPN::state().activeServiceId = c.active;
    if (std::string(c.picked).empty()) {
      try {
        AppCliControlBackend::_pickService(services, c.asked);
        ADD_FAILURE() << c.name;
      } catch (const CliError& e) {
        EXPECT_EQ(e.code(), c.code) << c.name;
        EXPECT_EQ(e.text(), c.message) << c.name;
      }
    } else {
      EXPECT_EQ(AppCliControlBackend::_pickService(services, c.asked)->id(), c.picked) << c.name;
    }
  }
}

TEST_F(AppCliControlBackendTest, ProtocolChoice) {
  value(backend->connect({.service = "s1", .protocol = "wg", .draxoMode = "d2", .wait = true}));
  ASSERT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), VPNProtocolType::wireguard);
  EXPECT_EQ(DraxoCanary::connectionModeFor("s1"), "d2");

  EXPECT_EQ(refusal(backend->connect({.protocol = "ikev2"})),
            (std::pair<std::string, std::string>{
                "no_such_protocol", std::string(displayName(VPNProtocolType::ikev2Ipsec)) +
                                        " has no engine in the Windows build; run `korvelvpn list --protocols` to see "
                                        "what this machine can run"}));
  EXPECT_EQ(refusal(backend->connect({.protocol = "carrier-pigeon"})),
            (std::pair<std::string, std::string>{"no_such_protocol",
                                                 "this app does not know the protocol \"carrier-pigeon\""}));
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
}

TEST_F(AppCliControlBackendTest, ConnectWithoutWaitAnswersConnectingAndTheFailureShowsLater) {
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  value(backend->account());
  const CliStatus answer = value(backend->connect({.service = "Berlin 1", .protocol = "wireguard"}));
  EXPECT_EQ(answer.toJson().dump(),
            R"({"state":"connecting","service":"s1","service_name":"Berlin 1","protocol":"wireguard","endpoint":"192.0.2.10","location":"Berlin 1","signed_in":true,"email":"me@example.test"})");
  ASSERT_TRUE(runner.vpn.nextHeld("wireguardConnect"));
  runner.vpn.nextHeld("wireguardConnect")->fail("CONNECT_FAILED", "WireGuard tunnel service was not created");
  settle(async::delay(30s));
  ASSERT_TRUE(MyVPN::state().lastConnectResult);
  EXPECT_NE(MyVPN::state().lastConnectResult->detail.value_or("").find("CONNECT_FAILED"), std::string::npos)
      << "the runner's code stays in the result";
  EXPECT_EQ(statusJson(),
            R"({"state":"failed","protocol":"wireguard","last_error":"connect_protocol_program_failed","next_protocol":"korvel-draxo","signed_in":true,"email":"me@example.test"})");
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

// A connect that does not wait answers "connecting" at once even while a fresh read of the
// services would wait; one the kept list cannot settle still asks the account.
TEST_F(AppCliControlBackendTest, ConnectWithoutWaitAnswersAtOnceWhileTheServicesReadWaits) {
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  fetchHangs = true;
  auto answer = backend->connect({.service = "s1", .protocol = "wireguard"});
  executor.runUntilIdle();
  ASSERT_TRUE(answer.isReady()) << "the answer waited for the services read";
  EXPECT_EQ(textOf(answer), "connecting s1");
  EXPECT_EQ(MyVPN::pendingConnect().value_or(PendingConnect{}).serviceId, "s1") << "the connect was taken";

  auto unknown = backend->connect({.service = "s9", .protocol = "wireguard"});
  executor.runUntilIdle();
  EXPECT_FALSE(unknown.isReady()) << "a service the kept list does not know waits for the account";
  hungFetch.complete(DataOrFailure<ActiveServiceList>::data(services));
  EXPECT_EQ(refusal(unknown).first, "no_such_service");
  runner.vpn.nextHeld("wireguardConnect")->release();
  executor.runUntilIdle();
}

// While the app keeps no list of its own, a connect that does not wait takes its service
// from the services this channel read last, for the same account only, and so still answers
// at once while a fresh read would wait.
TEST_F(AppCliControlBackendTest, ConnectWithoutWaitTakesItsServiceFromTheServicesReadLast) {
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  nothingKept = true;
  EXPECT_EQ(value(backend->services()).size(), 3u);
  fetchHangs = true;
  auto answer = backend->connect({.service = "s1", .protocol = "wireguard"});
  executor.runUntilIdle();
  ASSERT_TRUE(answer.isReady()) << "the answer waited for the services read";
  EXPECT_EQ(textOf(answer), "connecting s1");
  EXPECT_EQ(serviceFetches, 1);

  testing::signInForTest("owner-2");
  auto otherAccount = backend->connect({.service = "s1", .protocol = "wireguard"});
  executor.runUntilIdle();
  EXPECT_FALSE(otherAccount.isReady()) << "another account's services are read afresh";
  hungFetch.complete(DataOrFailure<ActiveServiceList>::data(services));
  executor.runUntilIdle();
  EXPECT_EQ(textOf(otherAccount), "connecting s1");
  runner.vpn.nextHeld("wireguardConnect")->release();
  executor.runUntilIdle();
}

// The kind of the last connect carries over to a connect that names none, and the status
// says so while no tunnel runs.
TEST_F(AppCliControlBackendTest, TheStatusSaysWhichProtocolAConnectWithoutOneWillUse) {
  services.push_back(service(R"({"id":"s4","location":"Oslo","protocol_id":"wireguard","config_base64":")" +
                             profileBase64() + R"(","protocols":[{"id":"korvel-draxo"}]})"));
  EXPECT_EQ(textMember(value(backend->status()).toJson(), "next_protocol"), "korvel-draxo");
  ASSERT_EQ(value(backend->connect({.service = "s4", .protocol = "wireguard", .wait = true})).state, "connected");
  value(backend->disconnect());
  const CliStatus down = value(backend->status());
  EXPECT_EQ(down.state, "disconnected");
  EXPECT_EQ(textMember(down.toJson(), "next_protocol"), "wireguard") << down.toJson().dump();
  const CliStatus again = value(backend->connect({.service = "s4", .wait = true}));
  EXPECT_EQ(again.protocol, "wireguard") << "the status told the truth";
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 2u);
}

TEST_F(AppCliControlBackendTest, AWaitedConnectThatFailsNamesServiceAndProtocol) {
  // The tunnel service never runs: the driver gives up once the status falls back.
  runner.vpn.script("wireguardConnect", {Reply::value(true)});
  EXPECT_EQ(refusal(backend->connect({.service = "s1", .protocol = "wireguard", .wait = true})),
            (std::pair<std::string, std::string>{
                "tunnel_failed", "the tunnel to Berlin 1 over " + std::string(displayName(VPNProtocolType::wireguard)) +
                                     " did not come up: connection_timeout_please_try_again"}));
  EXPECT_EQ(refusal(backend->connect({.service = "s3", .wait = true})),
            (std::pair<std::string, std::string>{"tunnel_failed",
                                                 "the tunnel to service s3 over " +
                                                     std::string(displayName(MyVPN::state()._selectedProtocol)) +
                                                     " did not come up: protocol_configuration_unavailable"}));
}

TEST_F(AppCliControlBackendTest, APressRepeatedWhileConnectingSharesTheNewerConnectsOutcome) {
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  async::Future<CliStatus> first = backend->connect({.service = "s1", .protocol = "wireguard", .wait = true});
  async::Future<CliStatus> second = backend->connect({.service = "s1", .protocol = "wireguard", .wait = true});
  settle(async::delay(1s));
  if (std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardConnect")) held->release();
  EXPECT_EQ(value(std::move(second)).state, "connected");
  const CliStatus shared = value(std::move(first));
  EXPECT_EQ(shared.state, "connected") << "the first press is not a failure: the tunnel it asked for is up";
  EXPECT_EQ(shared.service, "s1");

  // Taken over by a connect of another service: said as such, not as a tunnel that failed.
  settle(backend->disconnect());
  services.push_back(service(R"({"id":"s4","location":"Hamburg","ipv4":"192.0.2.40","protocol_id":"wireguard","config_base64":")" +
                             profileBase64() + "\"}"));
  runner.vpn.script("wireguardConnect", {Reply::hold(), Reply::hold()});
  async::Future<CliStatus> toBerlin = backend->connect({.service = "s1", .protocol = "wireguard", .wait = true});
  settle(async::delay(1s));
  async::Future<CliStatus> elsewhere = backend->connect({.service = "s4", .protocol = "wireguard", .wait = true});
  settle(async::delay(1s));
  if (std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardConnect")) held->release();
  EXPECT_EQ(refusal(std::move(toBerlin)).first, "superseded");
  settle(async::delay(1s));
  if (std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardConnect")) held->release();
  EXPECT_EQ(value(std::move(elsewhere)).service, "s4");
}

TEST_F(AppCliControlBackendTest, RawProfiles) {
  EXPECT_EQ(refusal(backend->connect({.configText = "client\nremote vpn.example 1194\n"})),
            (std::pair<std::string, std::string>{
                "not_supported",
                "the Windows app can only raise a profile handed to it directly when it is a WireGuard/AmneziaWG one; "
                "connect the others by naming the VPN they belong to"}));
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  EXPECT_EQ(value(backend->connect({.configText = kProfile})).toJson().dump(),
            R"({"state":"connecting","protocol":"wireguard","signed_in":true})");
  ASSERT_TRUE(runner.vpn.nextHeld("wireguardConnect"));
  runner.vpn.nextHeld("wireguardConnect")->release();
  settle(async::delay(5s));
  EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::running);
  runner.vpn.missingTools.insert("wireguard.exe");
  EXPECT_EQ(refusal(backend->connect({.configText = kProfile, .wait = true})),
            (std::pair<std::string, std::string>{"tunnel_failed", "the tunnel did not come up with that profile"}));
}

TEST_F(AppCliControlBackendTest, Disconnect) {
  EXPECT_EQ(refusal(backend->disconnect()), (std::pair<std::string, std::string>{"not_running", "nothing is connected"}));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  value(backend->connect({.service = "s1", .protocol = "wireguard", .wait = true}));
  settle(backend->disconnect());
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::absent);
  // A tunnel that does not come down.
  value(backend->connect({.service = "s1", .protocol = "wireguard", .wait = true}));
  runner.vpn.setDefault("wireguardDisconnect", Reply::value(true));
  runner.vpn.setDefault("wireguardStatus", Reply::value("connected"));
  EXPECT_EQ(refusal(backend->disconnect()),
            (std::pair<std::string, std::string>{"tunnel_failed", "the tunnel did not come down; the app still sees it as up"}));
}

TEST_F(AppCliControlBackendTest, TwoStopsSentTogetherBothAnswerTheTunnelDown) {
  value(backend->connect({.service = "s1", .protocol = "wireguard", .wait = true}));
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});
  async::Future<void> first = backend->disconnect();
  settle(async::delay(1s));
  async::Future<void> second = backend->disconnect();
  settle(async::delay(1s));
  while (std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardDisconnect")) held->release();
  settle(second);
  settle(first);
  EXPECT_FALSE(second.hasError()) << async::describe(second.error());
  EXPECT_FALSE(first.hasError()) << "the stop the second one took over is not a failure: the tunnel is down; "
                                 << async::describe(first.error());
  EXPECT_EQ(value(MyVPN::status()), ConnectionStatus::disconnected);
  EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::absent);
}

TEST_F(AppCliControlBackendTest, Reconnect) {
  EXPECT_EQ(refusal(backend->reconnect()),
            (std::pair<std::string, std::string>{"not_running", "there is nothing to reconnect to"}));
  value(backend->connect({.service = "s1", .protocol = "wireguard", .wait = true}));
  draxoMode = "d1";
  const CliStatus status = value(backend->reconnect());
  EXPECT_EQ(status.state, "connected");
  EXPECT_EQ(status.service, "s1");
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 2u);
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), VPNProtocolType::wireguard);
  EXPECT_EQ(DraxoCanary::connectionModeFor("s1"), "d1");
}

TEST_F(AppCliControlBackendTest, ReconnectSignedOutTakesTheTunnelDownFirst) {
  value(backend->connect({.service = "s1", .protocol = "wireguard", .wait = true}));
  signedIn = false;
  EXPECT_EQ(refusal(backend->reconnect()), (std::pair<std::string, std::string>{"not_signed_in", kNotSignedIn}));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(value(MyVPN::status()), ConnectionStatus::disconnected);
}

TEST_F(AppCliControlBackendTest, ProtocolsListsAllNineteenInItsOrder) {
  const std::vector<CliProtocolEntry> list = value(backend->protocols());
  std::vector<std::string> names;
  for (const CliProtocolEntry& entry : list) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"korvel", "wireguard", "openvpn", "vless", "vless-xhttp", "xray", "v2ray",
                                             "outline-vpn", "shadowsocks", "socks5", "ikev2-ipsec", "korvel-draxo",
                                             "hysteria", "lightway", "strongswan", "openconnect", "softether", "pptp",
                                             "trusttunnel"}));
  for (const CliProtocolEntry& entry : list) {
    const VPNProtocolType type = *VPNProtocolFactory::typeFromBackendName(entry.name);
    EXPECT_EQ(entry.title, displayName(type));
    EXPECT_EQ(entry.available, VPNProtocolFactory::isProtocolSupportedOnPlatform(type)) << entry.name;
    EXPECT_EQ(entry.reason.has_value(), !entry.available) << entry.name;
  }
  for (const char* off : {"ikev2-ipsec", "lightway", "strongswan", "openconnect", "pptp", "trusttunnel"}) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const CliProtocolEntry& e) { return e.name == off; });
    EXPECT_EQ(it->toJson().dump(), json::Json({{"name", off},
                                               {"title", it->title},
                                               {"available", false},
                                               {"reason", "the Windows build carries no engine for this protocol"}})
                                       .dump());
  }
  EXPECT_EQ(list[0].toJson().dump(), R"({"name":"korvel","title":")" + list[0].title + R"(","available":true,"engine":"amneziawg.exe"})");
  EXPECT_EQ(list[12].engine, "quillon_core.dll + tun2socks.exe");
  EXPECT_EQ(list[16].engine, "openvpn.exe");
  EXPECT_TRUE(list[11].available);
  EXPECT_FALSE(list[11].engine);

  draxoMissing = true;
  EXPECT_FALSE(value(backend->protocols())[11].available);
}

TEST_F(AppCliControlBackendTest, Devices) {
  AccountSession fresh;
  fresh.id = 12;
  fresh.current = true;
  fresh.platform = "windows";
  fresh.createdAt = time::MicroTime{std::chrono::microseconds(1767225600123000)};
  fresh.lastSeenAt = time::MicroTime{std::chrono::microseconds(1767225600123456)};
  AccountSession bare;
  bare.id = 13;
  sessionsAnswer = DataOrFailure<std::vector<AccountSession>>::data({fresh, bare});
  EXPECT_EQ(cliRecordsToJson(value(backend->devices())).dump(),
            R"([{"id":12,"current":true,"login_method":null,"platform":"windows","app_version":null,"install":null,"device_name":null,"ip":null,"created_at":"2026-01-01T00:00:00.123Z","last_seen_at":"2026-01-01T00:00:00.123456Z"},)"
            R"({"id":13,"current":false,"login_method":null,"platform":null,"app_version":null,"install":null,"device_name":null,"ip":null,"created_at":"","last_seen_at":""}])");

  sessionsAnswer = DataOrFailure<std::vector<AccountSession>>::expected("sessions are down");
  EXPECT_EQ(refusal(backend->devices()), (std::pair<std::string, std::string>{"upstream_error", "sessions are down"}));
  sessionsAnswer = DataOrFailure<std::vector<AccountSession>>();
  EXPECT_EQ(refusal(backend->devices()), (std::pair<std::string, std::string>{"upstream_error", "the account did not answer"}));
}

TEST_F(AppCliControlBackendTest, Revoking) {
  settle(backend->revokeDevice(12));
  EXPECT_EQ(revoked, std::vector<std::int64_t>{12});
  revokeAnswer = DataOrFailure<>::expected("no such session");
  EXPECT_EQ(refusal(backend->revokeDevice(99)), (std::pair<std::string, std::string>{"upstream_error", "no such session"}));

  EXPECT_EQ(value(backend->revokeOtherDevices()), 3);
  revokeOthersAnswer = DataOrFailure<int>();
  EXPECT_EQ(refusal(backend->revokeOtherDevices()),
            (std::pair<std::string, std::string>{"upstream_error", "the account refused to sign the other devices out"}));
  revokeOthersAnswer = DataOrFailure<int>::expected("refused");
  EXPECT_EQ(refusal(backend->revokeOtherDevices()), (std::pair<std::string, std::string>{"upstream_error", "refused"}));
}

TEST_F(AppCliControlBackendTest, StatusChangesEmitOnlyDifferencesWhileListenedTo) {
  std::vector<std::string> seen;
  EXPECT_FALSE(backend->watching());
  async::StreamSubscription subscription =
      backend->statusChanges().listen([&](const CliStatus& s) { seen.push_back(s.state); });
  EXPECT_TRUE(backend->watching());
  executor.runUntilIdle();
  EXPECT_TRUE(seen.empty());

  clock.advance(AppCliControlBackend::kWatchPeriod);  // the first check always emits
  executor.runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"disconnected"});

  MyVPN::connectionRevision().raise();  // nothing changed
  clock.advance(AppCliControlBackend::kWatchPeriod * 3);
  executor.runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"disconnected"});

  runner.draxo.setDefault("status", Reply::value("connecting"));
  MyVPN::connectionRevision().raise();  // heard at once
  executor.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"disconnected", "connecting"}));

  runner.draxo.setDefault("status", Reply::value("connected"));  // no revision: the poll finds it
  clock.advance(AppCliControlBackend::kWatchPeriod);
  executor.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"disconnected", "connecting", "connected"}));

  subscription.cancel();
  executor.runUntilIdle();
  EXPECT_FALSE(backend->watching());
  const std::size_t calls = runner.vpn.calls().size() + runner.draxo.calls().size();
  runner.draxo.setDefault("status", Reply::value("disconnected"));
  MyVPN::connectionRevision().raise();
  clock.advance(AppCliControlBackend::kWatchPeriod * 2);
  executor.runUntilIdle();
  EXPECT_EQ(runner.vpn.calls().size() + runner.draxo.calls().size(), calls);
  EXPECT_EQ(seen.size(), 3u);

  // A new first listener starts afresh: the first check emits again.
  async::StreamSubscription again = backend->statusChanges().listen([&](const CliStatus& s) { seen.push_back(s.state); });
  clock.advance(AppCliControlBackend::kWatchPeriod);
  executor.runUntilIdle();
  EXPECT_EQ(seen.back(), "disconnected");
  EXPECT_EQ(seen.size(), 4u);
  again.cancel();
}

// A watch that began under an earlier controller ends without touching the listeners of the
// controller installed now, whichever ids they were given.
TEST_F(AppCliControlBackendTest, AWatchOfAControllerThatWentLeavesTheNewOnesListenersAlone) {
  async::StreamSubscription subscription = backend->statusChanges().listen([](const CliStatus&) {});
  ASSERT_TRUE(backend->watching());
  controller.renew();
  int revisionHeard = 0;
  int activityHeard = 0;
  toolkit::async::ListenerHandle revision = MyVPN::connectionRevision().addScopedListener([&] { ++revisionHeard; });
  toolkit::async::ListenerHandle activity = MyVPN::connectActivity().addScopedListener([&] { ++activityHeard; });

  subscription.cancel();
  executor.runUntilIdle();
  EXPECT_FALSE(backend->watching());
  MyVPN::connectionRevision().raise();
  MyVPN::connectActivity().raise();
  EXPECT_EQ(revisionHeard, 1);
  EXPECT_EQ(activityHeard, 1);
}

TEST_F(AppCliControlBackendTest, StatusEventsOfEveryClientArePolledOnceForAllAndStopWithTheLast) {
  // The runner calls one status takes.
  const auto runnerCalls = [&] { return runner.vpn.calls().size() + runner.draxo.calls().size(); };
  std::size_t before = runnerCalls();
  (void)statusJson();
  const std::size_t perStatus = runnerCalls() - before;
  ASSERT_GT(perStatus, 0u);

  auto router = std::make_shared<CliControlRouter>(backend, [] { return std::string("2.4.0+118"); });
  std::map<std::int64_t, std::size_t> lines;
  constexpr std::int64_t kClients = 50;
  constexpr int kRequestsEach = 100;
  before = runnerCalls();
  for (std::int64_t c = 1; c <= kClients; ++c) {
    router->open(c, [&lines, c](std::string) { ++lines[c]; });
    for (int i = 0; i < kRequestsEach; ++i) {
      settle(router->handleLine(c, "{\"id\":" + std::to_string(i) + ",\"method\":\"events\"}"));
    }
  }
  // 5,000 requests of 50 clients: one subscription each, and one status asked for them all.
  for (std::int64_t c = 1; c <= kClients; ++c) {
    EXPECT_EQ(router->subscriptionCount(c), 1u);
    EXPECT_EQ(lines[c], static_cast<std::size_t>(kRequestsEach));  // a first event, then oks
  }
  EXPECT_EQ(runnerCalls() - before, perStatus);
  EXPECT_TRUE(backend->watching());

  // The watch polls at its own pace whatever the number of subscribers.
  before = runnerCalls();
  clock.advance(std::chrono::seconds(60));
  executor.runUntilIdle();
  EXPECT_EQ(runnerCalls() - before, perStatus * (60s / AppCliControlBackend::kWatchPeriod));

  // Once the last subscriber is gone nothing is polled any more.
  for (std::int64_t c = 1; c < kClients; ++c) router->close(c);
  EXPECT_TRUE(backend->watching());
  router->close(kClients);
  EXPECT_FALSE(backend->watching());
  before = runnerCalls();
  clock.advance(std::chrono::seconds(70));
  executor.runUntilIdle();
  EXPECT_EQ(runnerCalls(), before);
}

}  // namespace
}  // namespace korvel::app
