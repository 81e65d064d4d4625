// The backend's protocol catalogue read from the local HTTPS backend over real TLS: the
// fixture's catalogue with its canonical definitions and the ids the home screen keeps, the
// request (public, the Draxo wire header only when the runner's engine fits), the built-in
// WireGuard catalogue of a backend without the endpoint, and every other ending with its text.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/get_protocol_catalog.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "testing/backend/service_api/protocol_catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::BackendServer;
using korvel::testing::backend::ProtocolCatalogueRoutes;
using korvel::testing::backend::ReceivedRequest;
using korvel::testing::backend::RouteFault;
using korvel::testing::fakes::Reply;
namespace channels = toolkit::channels;

class ProtocolCatalogTlsTest : public testing::SignedInTlsTest {
 protected:
  void TearDown() override {
    if (active) DraxoVPNProtocol::configure({});
    SignedInTlsTest::TearDown();
  }

  ProtocolCatalogueRoutes& catalogue() { return server->serviceApi().module<ProtocolCatalogueRoutes>(); }

  DataOrFailure<VpnProtocolCatalog> read() {
    toolkit::async::Future<DataOrFailure<VpnProtocolCatalog>> answer = getProtocolCatalog();
    EXPECT_TRUE(pump(answer));
    return answer.value();
  }

  std::optional<ReceivedRequest> lastCatalogueRequest() const {
    const std::vector<ReceivedRequest> seen = server->requests();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->route == "/protocols") return *it;
    }
    return std::nullopt;
  }

  // A runner on the Draxo channel whose "capabilities" answer as the case scripts.
  void runnerAnswering(std::optional<Reply> capabilities) {
    runner = std::make_unique<korvel::testing::fakes::FakeRunner>(executor);
    if (capabilities) runner->draxo.setDefault("capabilities", *capabilities);
    DraxoVPNProtocol::configure({.messenger = &runner->appMessenger(), .clock = &time::SystemClock::instance()});
  }

  toolkit::async::Executor::Scope scope{executor};
  std::unique_ptr<korvel::testing::fakes::FakeRunner> runner;
};

TEST_F(ProtocolCatalogTlsTest, TheFixtureCatalogueIsReadWithOneDefinitionPerId) {
  const DataOrFailure<VpnProtocolCatalog> result = read();
  ASSERT_TRUE(result.isSuccess()) << result.message().value_or("");
  ASSERT_TRUE(result.data());
  EXPECT_EQ(result.data()->defaultProtocolId, "korvel-draxo");
  const std::vector<VpnProtocolDefinition> canonical = result.data()->canonicalProtocols();
  ASSERT_EQ(canonical.size(), 5u) << "the repeated id and the element that is no object are dropped";
  EXPECT_EQ(canonical[1].displayName, "WireGuard") << "the first of an id wins";
  EXPECT_TRUE(canonical[2].isSoftEtherOpenVpn()) << "defaults by id";
  EXPECT_EQ(catalogAvailableIds(canonical), (std::set<std::string>{"korvel-draxo", "wireguard", "softether"}))
      << "available and orderable, known kinds only";
  EXPECT_EQ(catalogIpv6UnsupportedIds(canonical), std::set<std::string>{"wireguard"});
  const std::optional<ReceivedRequest> sent = lastCatalogueRequest();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "GET");
  EXPECT_EQ(sent->header("Authorization"), "") << "the catalogue is public: no token while signed in";
  EXPECT_EQ(sent->header("X-Client-Platform"), "windows");
}

TEST_F(ProtocolCatalogTlsTest, IsReadSignedOutAndA401IsNeverRefreshed) {
  MyAPI::accessToken.reset();
  const DataOrFailure<VpnProtocolCatalog> signedOut = read();
  ASSERT_TRUE(signedOut.isSuccess()) << signedOut.message().value_or("");
  EXPECT_EQ(signedOut.data()->defaultProtocolId, "korvel-draxo");

  server->setFault("GET", "/protocols", RouteFault{.status = 401});
  const DataOrFailure<VpnProtocolCatalog> refused = read();
  EXPECT_FALSE(refused.isSuccess());
  EXPECT_EQ(refused.message(), MyAPI::_getErrorMessage(401));
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 0u);
  EXPECT_EQ(server->requestCount("GET", "/protocols"), 2u) << "not repeated";
}

struct WireHeaderCase {
  std::string name;
  bool runner;                       // a runner on the Draxo channel at all
  std::optional<Reply> capabilities;  // none: the fake runner's own fit engine
  bool header;
  friend void PrintTo(const WireHeaderCase& c, std::ostream* os) { *os << c.name; }
};

class ProtocolCatalogWireHeaderTest : public ProtocolCatalogTlsTest,
                                      public ::testing::WithParamInterface<WireHeaderCase> {};

TEST_P(ProtocolCatalogWireHeaderTest, IsSentOnlyWhenTheNativeEngineAnswersThatItIsThere) {
  const WireHeaderCase& c = GetParam();
  if (c.runner) runnerAnswering(c.capabilities);
  const DataOrFailure<VpnProtocolCatalog> result = read();
  ASSERT_TRUE(result.isSuccess()) << result.message().value_or("");
  const std::optional<ReceivedRequest> sent = lastCatalogueRequest();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header("X-Korvel-Draxo-Wire-Version"), c.header ? "1" : "");
  if (c.runner) {
    EXPECT_EQ(runner->draxo.callCount("capabilities"), 1u) << "the engine is asked, not guessed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, ProtocolCatalogWireHeaderTest,
    ::testing::Values(
        WireHeaderCase{.name = "fit_engine", .runner = true, .capabilities = std::nullopt, .header = true},
        // No messenger: nothing says the engine is there, although nothing marked it missing.
        WireHeaderCase{.name = "no_runner", .runner = false, .capabilities = std::nullopt, .header = false},
        WireHeaderCase{.name = "other_wire",
                       .runner = true,
                       .capabilities = Reply::value(channels::EncodableMap{{"wire_major", std::int32_t{2}},
                                                                            {"packet_adapter", true}}),
                       .header = false},
        WireHeaderCase{.name = "unbound_engine",
                       .runner = true,
                       .capabilities = Reply::value(channels::EncodableMap{{"wire_major", std::int32_t{1}},
                                                                            {"packet_adapter", true},
                                                                            {"abi_available", false}}),
                       .header = false},
        WireHeaderCase{.name = "not_served", .runner = true, .capabilities = Reply::notImplemented(), .header = false},
        WireHeaderCase{.name = "runner_error",
                       .runner = true,
                       .capabilities = Reply::error("BUSY", "engine busy"),
                       .header = false}),
    [](const ::testing::TestParamInfo<WireHeaderCase>& info) { return info.param.name; });

// How the backend ends the request, and the text of the failure it gives (none: the built-in
// WireGuard catalogue).
struct EndingCase {
  std::string name;
  std::function<void(BackendServer&)> arrange;
  std::function<std::string()> message;
  friend void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
};

class ProtocolCatalogEndingTest : public ProtocolCatalogTlsTest, public ::testing::WithParamInterface<EndingCase> {};

ProtocolCatalogueRoutes& routesOf(BackendServer& server) { return server.serviceApi().module<ProtocolCatalogueRoutes>(); }

TEST_P(ProtocolCatalogEndingTest, EndsWithThePlannedResultAndText) {
  const EndingCase& c = GetParam();
  c.arrange(*server);
  const DataOrFailure<VpnProtocolCatalog> result = read();
  if (!c.message) {
    ASSERT_TRUE(result.isSuccess()) << result.message().value_or("");
    ASSERT_TRUE(result.data());
    const VpnProtocolCatalog& builtIn = *result.data();
    EXPECT_EQ(builtIn.defaultProtocolId, "wireguard");
    ASSERT_EQ(builtIn.protocols.size(), 1u);
    const VpnProtocolDefinition& only = builtIn.protocols[0];
    EXPECT_EQ(only.id, "wireguard");
    EXPECT_EQ(only.displayName, "WireGuard");
    EXPECT_EQ(only.artifactProtocol, "wireguard");
    EXPECT_TRUE(only.available && only.orderable && only.nativeConnect);
    EXPECT_EQ(only.securityStatus, "supported");
    EXPECT_FALSE(only.ipv6Unsupported);
    EXPECT_EQ(catalogAvailableIds(builtIn.canonicalProtocols()), std::set<std::string>{"wireguard"});
    return;
  }
  ASSERT_FALSE(result.isSuccess());
  EXPECT_FALSE(result.data());
  EXPECT_EQ(result.message(), c.message());
}

BackendAnswer answerOf(int status, json::Json body) { return BackendAnswer{status, std::move(body)}; }

// The error's own text: what the transport said, not the client's user text.
std::string errorTextOf(const DataOrFailure<VpnProtocolCatalog>& result) {
  return toolkit::async::messageOf(result.cause());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProtocolCatalogEndingTest,
    ::testing::Values(
        EndingCase{.name = "no_catalogue_endpoint",
                   .arrange = [](BackendServer& server) { routesOf(server).setCatalogue(std::nullopt); },
                   .message = nullptr},
        EndingCase{.name = "bare_404",
                   .arrange = [](BackendServer& server) { server.setFault("GET", "/protocols", RouteFault{.status = 404}); },
                   .message = nullptr},
        // A refused status is told by its status, whatever the body says.
        EndingCase{.name = "unavailable_503_with_message",
                   .arrange =
                       [](BackendServer& server) {
                         server.setFault("GET", "/protocols",
                                         RouteFault{.status = 503, .refusalMessage = "catalogue offline"});
                       },
                   .message = [] { return MyAPI::_getErrorMessage(503); }},
        EndingCase{.name = "bad_request_400",
                   .arrange =
                       [](BackendServer& server) {
                         routesOf(server).answerInstead(
                             answerOf(400, {{"status", "error"}, {"message", "bad catalogue request"}}));
                       },
                   .message = [] { return MyAPI::_getErrorMessage(400); }},
        EndingCase{.name = "unlisted_status_418",
                   .arrange =
                       [](BackendServer& server) {
                         routesOf(server).answerInstead(answerOf(418, {{"status", "error"}}));
                       },
                   .message = [] { return MyAPI::_getErrorMessage(418); }},
        // Answers that are no success envelope: the body's message, else the generic text.
        EndingCase{.name = "error_envelope_200",
                   .arrange =
                       [](BackendServer& server) {
                         routesOf(server).answerInstead(
                             answerOf(200, {{"status", "error"}, {"message", "catalogue paused"}}));
                       },
                   .message = [] { return std::string("catalogue paused"); }},
        EndingCase{.name = "data_is_a_list",
                   .arrange =
                       [](BackendServer& server) {
                         routesOf(server).answerInstead(
                             answerOf(200, {{"status", "success"}, {"data", json::Json::array()}}));
                       },
                   .message = [] { return MyAPI::tr("unexpected_error"); }},
        EndingCase{.name = "created_201_is_not_200",
                   .arrange =
                       [](BackendServer& server) {
                         routesOf(server).answerInstead(
                             answerOf(201, {{"status", "success"}, {"data", json::Json::object()}}));
                       },
                   .message = [] { return MyAPI::tr("unexpected_error"); }}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// Errors without an answer carry their own text, which names the cause.
TEST_F(ProtocolCatalogTlsTest, AnAnswerOverTheBoundFailsWithTheErrorsText) {
  server->setFault("GET", "/protocols", RouteFault{.paddingBytes = kProtocolCatalogReplyBytes + 1024});
  const DataOrFailure<VpnProtocolCatalog> result = read();
  ASSERT_FALSE(result.isSuccess());
  ASSERT_TRUE(result.cause());
  EXPECT_EQ(result.message(), errorTextOf(result));
  EXPECT_NE(result.message()->find(std::to_string(kProtocolCatalogReplyBytes)), std::string::npos) << *result.message();
}

TEST_F(ProtocolCatalogTlsTest, ADroppedConnectionFailsWithTheErrorsText) {
  server->setFault("GET", "/protocols", RouteFault{.dropConnection = true});
  const DataOrFailure<VpnProtocolCatalog> result = read();
  ASSERT_FALSE(result.isSuccess());
  ASSERT_TRUE(result.cause());
  EXPECT_FALSE(result.message()->empty());
  EXPECT_EQ(result.message(), errorTextOf(result));
  EXPECT_NE(result.message(), MyAPI::formatErrorForUser(result.cause())) << "not the client's user text";
}

}  // namespace
}  // namespace korvel::app
