// The protocol ports and obfuscation parameter calls against the local backend over real
// TLS: plans edited with the port rules and saved as the backend keeps them, the requests
// sent, refusals with the rejection the port plan page reads, the texts of the parameter
// refusals, and ids in their paths.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "app/services/port_plans/texts/failure_texts.h"
#include "app/services/server_settings/korvel_awg_params_calls.h"
#include "app/services/server_settings/protocol_ports_calls.h"
#include "app/services/server_settings/tests/tls/server_settings_tls_test.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;

class PortsAndAwgTlsTest : public testing::ServerSettingsTlsTest {
 protected:
  const std::string portsRoute = "/services/" + kService + "/protocol-ports";
  const std::string awgRoute = "/services/" + kService + "/korvel-awg-params";

  static PortSlot udpSlot(int port) { return PortSlot{.port = port, .end = port, .protos = {PortProto::udp}}; }
};

TEST_F(PortsAndAwgTlsTest, APlanEditedAndSavedIsWhatTheNextReadAnswers) {
  DataOrFailure<ProtocolPortsState> before = wait(getProtocolPorts(kService));
  ASSERT_TRUE(before.isSuccess()) << before.message().value_or("");
  EXPECT_EQ(lastRequest().header("X-Korvel-Capabilities"), "draxo_extra_port");
  const PortPlan saved = before.data()->plan;
  ASSERT_EQ(saved.protocols.size(), 2u);
  ASSERT_TRUE(saved.of(ProtocolKind::draxo));
  EXPECT_TRUE(saved.of(ProtocolKind::draxo)->locked()) << "the backend keeps Draxo's main port fixed";
  ASSERT_TRUE(saved.of(ProtocolKind::wireguard));
  EXPECT_EQ(saved.of(ProtocolKind::wireguard)->currentSlots, std::vector<PortSlot>{udpSlot(51820)});
  EXPECT_TRUE(before.data()->draxoExtraSupported);

  // Moved and a second slot added, as the port sheets build it.
  const PortPlan edited = saved.apply(ProtocolKind::wireguard, 0, 51900).apply(ProtocolKind::wireguard, 1, 51910);
  DataOrFailure<ProtocolPortsState> after = wait(updateProtocolPorts(kService, protocolPortsBody(edited, saved)));
  ASSERT_TRUE(after.isSuccess()) << after.message().value_or("");
  EXPECT_EQ(lastRequest().method, "PUT");
  EXPECT_EQ(lastBody().dump(), R"({"ports":{"wireguard:0":51900,"wireguard:1":51910}})");
  EXPECT_EQ(lastRequest().header("Content-Type"), "application/json");
  EXPECT_EQ(lastRequest().header("X-Korvel-Capabilities"), "draxo_extra_port");
  EXPECT_TRUE(after.data()->plan.diff(edited).empty()) << "the backend took the plan as sent";
  EXPECT_TRUE(after.data()->plan.of(ProtocolKind::wireguard)->isCustom());

  // The added slot removed again.
  ProtocolPorts oneSlot = *after.data()->plan.of(ProtocolKind::wireguard);
  oneSlot.currentSlots.resize(1);
  const PortPlan removed = after.data()->plan.replace(oneSlot);
  DataOrFailure<ProtocolPortsState> shrunk =
      wait(updateProtocolPorts(kService, protocolPortsBody(removed, after.data()->plan)));
  ASSERT_TRUE(shrunk.isSuccess()) << shrunk.message().value_or("");
  EXPECT_EQ(lastBody().dump(), R"({"ports":{"wireguard:0":51900,"wireguard:1":0}})");
  DataOrFailure<ProtocolPortsState> read = wait(getProtocolPorts(kService));
  ASSERT_TRUE(read.isSuccess());
  EXPECT_EQ(*read.data(), *shrunk.data());
  EXPECT_EQ(read.data()->plan.of(ProtocolKind::wireguard)->currentSlots, std::vector<PortSlot>{udpSlot(51900)});

  // Every slot back on its default: the body carries nothing, and the backend resets them.
  const PortPlan reset = read.data()->plan.resetAll();
  DataOrFailure<ProtocolPortsState> defaults = wait(updateProtocolPorts(kService, protocolPortsBody(reset, read.data()->plan)));
  ASSERT_TRUE(defaults.isSuccess()) << defaults.message().value_or("");
  EXPECT_EQ(lastBody().dump(), R"({"ports":{}})");
  EXPECT_FALSE(defaults.data()->plan.of(ProtocolKind::wireguard)->isCustom());
  EXPECT_TRUE(defaults.data()->plan.diff(saved).empty());
}

TEST_F(PortsAndAwgTlsTest, APortsRefusalCarriesItsRejection) {
  struct Case {
    const char* what;
    std::optional<RouteFault> fault;
    ProtocolPortsMap ports;
    std::string message;
    std::optional<std::string> code;
    std::optional<std::string> key;
    std::optional<std::string> errorKey;
  };
  // The faults replace the answer of a save that changes nothing (the backend still runs it).
  const std::vector<Case> cases = {
      {"a busy server without a code", RouteFault{.status = 409}, {{"wireguard:0", 51820}}, "Test backend fault 409",
       "operation_running", std::nullopt, "ports_err_operation_running"},
      {"a 503 with a code of its own", RouteFault{.status = 503, .refusalCode = "maintenance", .refusalMessage = "Later"},
       {{"wireguard:0", 51820}}, "Later", "maintenance", std::nullopt, std::nullopt},
      {"two slots on one port", std::nullopt, {{"draxo:1", 9000}, {"wireguard:1", 9000}}, "Two slots cannot share a port",
       "port_conflict", "wireguard:1", "ports_err_conflict"},
      {"UDP on Draxo's fallback port", std::nullopt, {{"wireguard:0", 443}}, "This port is another protocol's fallback",
       "port_conflict", "wireguard:0", "ports_err_fallback"},
      {"a fixed slot", std::nullopt, {{"draxo:0", 2222}}, "This slot cannot move", "port_fixed", "draxo:0",
       "ports_err_fixed"},
      {"a reserved port", std::nullopt, {{"wireguard:0", 53}}, "This port is reserved on the server", "port_reserved",
       "wireguard:0", "ports_err_reserved"},
      {"a port of a hidden service", std::nullopt, {{"wireguard:0", 444}}, "Another service uses this port",
       "port_reserved", "wireguard:0", "ports_err_reserved_service"},
      {"out of range", std::nullopt, {{"wireguard:0", 70000}}, "Ports go from 1 to 65535", "port_range", "wireguard:0",
       "ports_err_range"},
      {"a kind the service does not have", std::nullopt, {{"vless:0", 8443}}, "No such protocol slot",
       "invalid_port_key", "vless:0", "ports_err_invalid_key"},
      {"an error envelope in a 200", RouteFault{.status = 200}, {{"wireguard:0", 51820}}, "Test backend fault 200",
       std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.fault) server->setFault("PUT", portsRoute, *c.fault);
    DataOrFailure<ProtocolPortsState> result = wait(updateProtocolPorts(kService, c.ports));
    server->clearFaults();
    EXPECT_EQ(result.message(), std::optional<std::string>(c.message)) << c.what;
    EXPECT_EQ(result.code(), c.code) << c.what;
    const auto* rejection = std::any_cast<ProtocolPortsRejection>(&result.details());
    EXPECT_EQ(rejection != nullptr, c.code.has_value()) << c.what;
    EXPECT_EQ(protocolPortsErrorKey(result.code(), rejection), c.errorKey) << c.what;
    if (rejection != nullptr) {
      EXPECT_EQ(rejection->errorCode, *c.code) << c.what;
      EXPECT_EQ(rejection->key, c.key) << c.what;
    }
  }

  DataOrFailure<ProtocolPortsState> clash = wait(updateProtocolPorts(kService, {{"wireguard:0", 443}}));
  const auto* rejection = std::any_cast<ProtocolPortsRejection>(&clash.details());
  ASSERT_NE(rejection, nullptr);
  EXPECT_EQ(rejection->kind(), std::optional(ProtocolKind::wireguard)) << "the page points at both slots";
  EXPECT_EQ(rejection->otherKind(), std::optional(ProtocolKind::draxo));
  EXPECT_TRUE(rejection->fallback);
  DataOrFailure<ProtocolPortsState> hidden = wait(updateProtocolPorts(kService, {{"wireguard:0", 444}}));
  rejection = std::any_cast<ProtocolPortsRejection>(&hidden.details());
  ASSERT_NE(rejection, nullptr);
  EXPECT_EQ(rejection->service, std::optional<std::string>("openconnect"));

  DataOrFailure<ProtocolPortsState> unchanged = wait(getProtocolPorts(kService));
  ASSERT_TRUE(unchanged.isSuccess());
  EXPECT_FALSE(unchanged.data()->plan.of(ProtocolKind::wireguard)->isCustom()) << "a refused save changes nothing";

  server->setRoute("GET", portsRoute, R"({"status":"error"})", 200);
  DataOrFailure<ProtocolPortsState> bare = wait(getProtocolPorts(kService));
  EXPECT_EQ(bare.message(), std::optional<std::string>("unexpected_error"));
  EXPECT_FALSE(bare.details().has_value());
}

TEST_F(PortsAndAwgTlsTest, ParametersChangedAreWhatTheNextReadAnswers) {
  DataOrFailure<KorvelAWGParams> before = wait(getKorvelAWGParams(kService));
  ASSERT_TRUE(before.isSuccess()) << before.message().value_or("");
  EXPECT_FALSE(before.data()->isCustom);
  EXPECT_EQ(lastRequest().header("X-Korvel-Capabilities"), "") << "the read sends only its token";

  const KorvelAWGParams edited = before.data()->copyWith({.jc = 7, .h1 = 100});
  DataOrFailure<KorvelAWGParams> after = wait(updateKorvelAWGParams(kService, edited));
  ASSERT_TRUE(after.isSuccess()) << after.message().value_or("");
  EXPECT_EQ(lastBody().dump(), edited.toJson().dump()) << "the eleven numbers only";
  EXPECT_EQ(lastRequest().header("X-Korvel-Capabilities"), "draxo_extra_port");
  EXPECT_TRUE(after.data()->isCustom);
  EXPECT_EQ(after.data()->korvelAwgActive, std::optional<bool>(true));

  DataOrFailure<KorvelAWGParams> read = wait(getKorvelAWGParams(kService));
  ASSERT_TRUE(read.isSuccess());
  EXPECT_EQ(read.data()->jc, 7);
  EXPECT_EQ(read.data()->h1, 100);
}

TEST_F(PortsAndAwgTlsTest, AParameterRefusalShowsItsRulesText) {
  struct Case {
    KorvelAWGParams::Changes changes;
    std::optional<RouteFault> fault;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{.h2 = 1}, std::nullopt, "korvel_awg_error_header_magic_collision"},
      {{.jc = 40}, std::nullopt, "korvel_awg_error_jc_out_of_range"},
      {{}, RouteFault{.status = 422, .refusalCode = "something_new", .refusalMessage = "New rule"}, "unexpected_error"},
      {{}, RouteFault{.status = 503}, "Test backend fault 503"},
      {{}, RouteFault{.status = 200}, "Test backend fault 200"},
  };
  for (const Case& c : cases) {
    if (c.fault) server->setFault("PUT", awgRoute, *c.fault);
    DataOrFailure<KorvelAWGParams> result = wait(updateKorvelAWGParams(kService, KorvelAWGParams{}.copyWith(c.changes)));
    server->clearFaults();
    EXPECT_EQ(result.message(), std::optional<std::string>(c.message));
  }
  server->setFault("GET", awgRoute, RouteFault{.status = 422, .refusalCode = "jc_out_of_range", .refusalMessage = "Bad jc"});
  EXPECT_EQ(wait(getKorvelAWGParams(kService)).message(), std::optional<std::string>("Bad jc"))
      << "a read does not map codes";
}

TEST_F(PortsAndAwgTlsTest, AServiceIdGoesEncodedToThePortsAndCheckedToTheParameters) {
  server->clearRequests();
  DataOrFailure<ProtocolPortsState> ports = wait(getProtocolPorts("svc/1001"));
  // The backend's server decodes the path before it routes it, so it sees the id's slash again.
  EXPECT_EQ(server->requestCount("GET", "/services/svc/1001/protocol-ports"), 1u)
      << "the encoded id is one segment and may be sent";
  EXPECT_FALSE(ports.isSuccess()) << "no service of that name";

  server->clearRequests();
  EXPECT_EQ(wait(getKorvelAWGParams("svc/1001")).message(), std::optional<std::string>("service_id is invalid"));
  EXPECT_EQ(wait(getKorvelAWGParams("")).message(), std::optional<std::string>("service_id is required"));
  EXPECT_EQ(wait(updateProtocolPorts("", {})).message(), std::optional<std::string>("service_id is required"));
  EXPECT_EQ(wait(getProtocolPorts("..")).message(), std::optional<std::string>("service_id is invalid"));
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(PortsAndAwgTlsTest, BothRefreshOnceAfterA401) {
  server->setFault("GET", portsRoute, RouteFault{.status = 401, .times = 1});
  server->setFault("GET", awgRoute, RouteFault{.status = 401, .times = 2});
  EXPECT_TRUE(wait(getProtocolPorts(kService)).isSuccess());
  DataOrFailure<KorvelAWGParams> twice = wait(getKorvelAWGParams(kService));
  EXPECT_EQ(twice.message(), std::optional<std::string>("Test backend fault 401")) << "a 401 on the repeat is final";
  EXPECT_EQ(server->requestCount("GET", awgRoute), 2u);
}

TEST_F(PortsAndAwgTlsTest, WithoutAnAnswerPortsGiveTheNetworkReasonAndParametersNoConnection) {
  server->stop();
  MyAPI::dropPooledConnections();
  DataOrFailure<ProtocolPortsState> ports = wait(getProtocolPorts(kService));
  ASSERT_FALSE(ports.isSuccess());
  EXPECT_EQ(ports.message(), std::optional<std::string>(MyAPI::formatErrorForUser(ports.cause())));
  EXPECT_NE(ports.message(), std::optional<std::string>(MyAPI::_getErrorMessage(0)));
  EXPECT_FALSE(ports.details().has_value());
  EXPECT_EQ(wait(getKorvelAWGParams(kService)).message(), std::optional<std::string>(MyAPI::_getErrorMessage(0)));
}

}  // namespace
}  // namespace korvel::app
