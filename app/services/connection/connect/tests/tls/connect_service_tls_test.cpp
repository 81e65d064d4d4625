// Over real TLS against the local test backend, with the fake runner channels: the account's
// services come from the backend, a summary service's configuration is downloaded for the
// kind, and MyVPN::connectService brings each kind the outside tools run up through the
// Windows engine driver; the control channel's "connect", "status" and "disconnect" go the
// same road.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/control/cli_control_server.h"
#include "app/services/protocols/windows/engine_methods.h"
#include "lib/json/reader.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {
namespace {

namespace channels = toolkit::channels;
using T = VPNProtocolType;

class ConnectServiceTlsTest : public testing::ControllerTlsTest {};

TEST_F(ConnectServiceTlsTest, EveryKindTheOutsideToolsRunConnectsThroughTheWindowsEngineDriver) {
  const ActiveServicePtr everyKind = serviceOf("1003");
  ASSERT_TRUE(everyKind);
  ASSERT_TRUE(everyKind->configurationSummary());
  for (T kind : {T::korvel, T::wireguard, T::openvpn, T::softether, T::vless, T::vlessXhttp, T::xray, T::v2ray,
                 T::shadowsocks, T::outlineVpn, T::socks5, T::hysteria}) {
    SCOPED_TRACE(toString(kind));
    const std::string connectMethod(engineMethodsFor(kind)->connect);
    const std::size_t starts = runner.vpn.callCount(connectMethod);
    ASSERT_TRUE(wait(MyVPN::connectService(everyKind, kind, std::nullopt, true)))
        << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");
    EXPECT_EQ(MyVPN::state().lastConnectResult->reason, ConnectResultReason::success);
    EXPECT_EQ(MyVPN::state().activeServiceId, "1003");
    ASSERT_TRUE(MyVPN::state().activeProtocol);
    EXPECT_EQ(MyVPN::state().activeProtocol->type(), kind);
    EXPECT_EQ(runner.vpn.callCount(connectMethod), starts + 1) << "the engine of the kind was started";
    EXPECT_EQ(wait(MyVPN::status()), ConnectionStatus::connected);
    // The proxy engine is handed the service's IPv4 DNS servers.
    EXPECT_EQ(VPNProtocolFactory::serviceDnsServers, (std::vector<std::string>{"10.66.0.1", "9.9.9.9"}));
    ASSERT_TRUE(wait(MyVPN::disconnect()));
    EXPECT_EQ(wait(MyVPN::status()), ConnectionStatus::disconnected);
  }
  // Each entry's configuration was downloaded once: VLESS over XHTTP travels in the VLESS
  // entry, which the cache then holds.
  EXPECT_EQ(server->requestCount("GET", "/services/1003/configuration"), 11u);
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
}

TEST_F(ConnectServiceTlsTest, AServiceOfferingOnlyVlessConnectsWithItNotWithTheSelectedDraxoKind) {
  const ActiveServicePtr vlessOnly = serviceOf("1002");
  ASSERT_TRUE(vlessOnly);
  ASSERT_EQ(MyVPN::state()._selectedProtocol, T::korvelDraxo);
  ASSERT_TRUE(wait(MyVPN::connectService(vlessOnly, std::nullopt)))
      << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), T::vless);
  EXPECT_EQ(MyVPN::state()._selectedProtocol, T::vless);
  EXPECT_EQ(runner.vpn.callCount("connect"), 1u);
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  // Asked for Draxo by name, it has no such kind: nothing starts and nothing is recorded.
  const int revision = MyVPN::connectionRevision().value();
  EXPECT_FALSE(wait(MyVPN::connectService(vlessOnly, T::korvelDraxo)));
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision);
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), T::vless);
}

// The runner's end of the control channel: a client's bytes go to the app as the control
// socket hands them over, the app's lines come back.
class ControlSocketEnd {
 public:
  explicit ControlSocketEnd(channels::BinaryMessenger& runner) : _channel(CliControlServer::kChannel, runner) {
    _channel.setMethodCallHandler([this](channels::MethodCall call, channels::MethodResult result) {
      if (call.method == "start") {
        result.success(true);
      } else if (call.method == "send") {
        const std::string line = call.argument("line")->get<std::string>();
        lines.push_back(line.substr(0, line.size() - 1));
        result.success();
      } else {
        result.success();
      }
    });
  }
  void open() { _channel.invokeMethodWithoutReply("onOpen", channels::EncodableMap{{"connection", 1}}); }
  void send(const std::string& line) {
    const std::string bytes = line + "\n";
    _channel.invokeMethodWithoutReply(
        "onData", channels::EncodableMap{{"connection", 1}, {"bytes", channels::Bytes(bytes.begin(), bytes.end())}});
  }
  std::vector<std::string> lines;

 private:
  channels::MethodChannel _channel;
};

TEST_F(ConnectServiceTlsTest, TheControlSocketConnectsReadsTheStatusAndDisconnects) {
  auto ends = channels::BinaryMessenger::linkedPair(executor);
  ControlSocketEnd socket(*ends.first);
  CliControlServer control({.messenger = ends.second.get(), .version = [] { return std::string("test"); }});
  ASSERT_TRUE(wait(control.start()));
  socket.open();

  const auto reply = [&](const std::string& line) -> json::Json {
    const std::size_t before = socket.lines.size();
    socket.send(line);
    EXPECT_TRUE(pumpUntil([&] { return socket.lines.size() > before; }, std::chrono::seconds(60)));
    if (socket.lines.size() <= before) return json::Json();
    return json::parse(socket.lines.back()).value();
  };

  const json::Json connected = reply(R"({"id":1,"method":"connect","params":{"service":"1002","wait":true}})");
  ASSERT_EQ(connected.value("ok", false), true) << connected.dump();
  EXPECT_EQ(connected["data"]["state"], "connected");
  EXPECT_EQ(connected["data"]["service"], "1002");
  EXPECT_EQ(connected["data"]["protocol"], "vless");
  EXPECT_EQ(runner.vpn.callCount("connect"), 1u);

  const json::Json status = reply(R"({"id":2,"method":"status"})");
  EXPECT_EQ(status["data"]["state"], "connected") << status.dump();

  const json::Json down = reply(R"({"id":3,"method":"disconnect"})");
  EXPECT_EQ(down.value("ok", false), true) << down.dump();
  EXPECT_EQ(runner.vpn.callCount("disconnect"), 1u);
  EXPECT_EQ(reply(R"({"id":4,"method":"status"})")["data"]["state"], "disconnected");

  // A kind the service does not offer is refused without a start.
  const json::Json refused = reply(R"({"id":5,"method":"connect","params":{"service":"1002","protocol":"wireguard","wait":true}})");
  EXPECT_EQ(refused.value("ok", true), false) << refused.dump();
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  wait(control.stop());
}

}  // namespace
}  // namespace korvel::app
