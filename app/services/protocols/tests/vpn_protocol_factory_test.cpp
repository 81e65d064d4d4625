#include "app/services/protocols/vpn_protocol_factory.h"

#include <gtest/gtest.h>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;
namespace channels = toolkit::channels;

json::Json parse(const char* text) { return json::parse(text).value(); }

struct AliasCase {
  const char* text;
  std::optional<VPNProtocolType> kind;
};

TEST(VpnProtocolFactory, BackendNamesAndAliases) {
  const AliasCase cases[] = {
      {"korvel", T::korvel},           {"  AWG2 ", T::korvel},         {"KorvelVPN", T::korvel},
      {"awg3", T::korvel},             {"AmneziaWG-3", T::korvel},     {"korvel-draxo", T::korvelDraxo},
      {"wg", T::wireguard},            {" WG\t", T::wireguard},        {"\xC2\xA0wg\xEF\xBB\xBF", T::wireguard},
      {"vless-xhttp", T::vlessXhttp},  {"outline", T::outlineVpn},     {"vless-reality", T::vless},
      {"ss", T::shadowsocks},          {"hy2", T::hysteria},           {"hysteria2", T::hysteria},
      {"ipsec", T::ikev2Ipsec},        {"ikev2", T::ikev2Ipsec},       {"strong-swan", T::strongswan},
      {"anyconnect", T::openconnect},  {"soft-ether", T::softether},   {"socks", T::socks5},
      {"trust-tunnel", T::trustTunnel}, {"trusttunnel", T::trustTunnel},
      {"korvelDraxo", std::nullopt},   {"vlessXhttp", std::nullopt},  {"", std::nullopt},
      {"   ", std::nullopt},           {"wire guard", std::nullopt},
      // Unicode white space and a byte-order mark around the name are trimmed too.
      {"\xC2\xA0wireguard\xE3\x80\x80", T::wireguard}, {"\xEF\xBB\xBFkorvel-draxo\r\n", T::korvelDraxo},
      {"w\xC2\xA0g", std::nullopt},
  };
  for (const AliasCase& c : cases) {
    EXPECT_EQ(VPNProtocolFactory::typeFromBackendName(c.text), c.kind) << c.text;
  }
  // Every kind's own backend name leads back to it, and its stored name too.
  for (VPNProtocolType type : allVpnProtocolTypes()) {
    EXPECT_EQ(VPNProtocolFactory::typeFromBackendName(backendName(type)), type) << backendName(type);
    EXPECT_EQ(vpnProtocolTypeFromName(vpnProtocolTypeName(type)), type);
  }
  // The two vocabularies are never mixed: a backend name is no stored name.
  EXPECT_EQ(vpnProtocolTypeFromName("korvel-draxo"), std::nullopt);
  EXPECT_EQ(toString(T::vlessXhttp), "VPNProtocolType.vlessXhttp");
}

TEST(VpnProtocolFactory, KindsOfServiceProtocolEntries) {
  struct Case {
    const char* entry;
    std::optional<VPNProtocolType> kind;
  };
  const Case cases[] = {
      {R"({"id":" OPENVPN ","server_implementation":" SOFTETHER "})", T::softether},
      {R"({"name":"strong-swan"})", T::strongswan},
      {R"({"id":"ikev2-ipsec","server_implementation":"strongswan"})", T::strongswan},
      {R"({"id":"ipsec","client_protocol":"IKEv2-IPsec","server_implementation":"strongswan"})", T::strongswan},
      {R"({"id":"ikev2","server_implementation":"strongswan"})", T::ikev2Ipsec},  // its client protocol is "ikev2"
      {R"({"id":"ikev2","server_implementation":"libreswan"})", T::ikev2Ipsec},
      {R"({"id":"node-7","name":"wg"})", T::wireguard},
      {R"({"id":"vless"})", T::vless},
      {R"({"id":"openvpn"})", T::openvpn},
      {R"({"id":"node-7","name":"node-7"})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VPNProtocolFactory::typeFromServiceProtocol(ServiceProtocol::fromJson(parse(c.entry))), c.kind) << c.entry;
  }
}

TEST(VpnProtocolFactory, ThirteenKindsRunHere) {
  int supported = 0;
  for (VPNProtocolType type : allVpnProtocolTypes()) supported += VPNProtocolFactory::isProtocolSupportedOnPlatform(type);
  EXPECT_EQ(supported, 13);
  for (T kind : {T::ikev2Ipsec, T::trustTunnel, T::lightway, T::strongswan, T::openconnect, T::pptp}) {
    EXPECT_FALSE(VPNProtocolFactory::isProtocolSupportedOnPlatform(kind)) << toString(kind);
  }
  EXPECT_TRUE(VPNProtocolFactory::isProtocolSupportedOnPlatform(T::softether));
  EXPECT_EQ(engineProtocolName(T::vlessXhttp), "vless");
  EXPECT_EQ(engineProtocolName(T::korvelDraxo), "korvel-draxo");
}

class CreateByTypeTest : public testing::AppLoopTest {
 protected:
  CreateByTypeTest() {
    auto pair = channels::BinaryMessenger::linkedPair(executor);
    runner = std::move(pair.first);
    app = std::move(pair.second);
    DraxoVPNProtocol::configure({app.get(), &clock});
  }
  ~CreateByTypeTest() override { DraxoVPNProtocol::configure({}); }

  // A first check of the Draxo engine that the runner answers oddly: the engine is marked
  // missing for 20 s.
  void markDraxoMissingFor20s() {
    channel = std::make_unique<channels::MethodChannel>(DraxoVPNProtocol::kChannel, *runner);
    channel->setMethodCallHandler(
        [](channels::MethodCall, channels::MethodResult result) { result.success(std::string("odd")); });
    EXPECT_FALSE(await(DraxoVPNProtocol::nativeAvailable()));
  }

  std::unique_ptr<channels::BinaryMessenger> runner;
  std::unique_ptr<channels::BinaryMessenger> app;
  std::unique_ptr<channels::MethodChannel> channel;
};

TEST_F(CreateByTypeTest, EachKindGetsANewDriverOfItsOwnOrNone) {
  for (VPNProtocolType type : allVpnProtocolTypes()) {
    const std::shared_ptr<VPNProtocol> driver = VPNProtocolFactory::createByType(type);
    if (!VPNProtocolFactory::isProtocolSupportedOnPlatform(type)) {
      EXPECT_EQ(driver, nullptr) << toString(type);
      continue;
    }
    ASSERT_NE(driver, nullptr) << toString(type);
    EXPECT_EQ(driver->type(), type);
    if (type == T::korvelDraxo) {
      EXPECT_NE(dynamic_cast<DraxoVPNProtocol*>(driver.get()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<WindowsVPNProtocol*>(driver.get()), nullptr) << toString(type);
    }
    EXPECT_NE(VPNProtocolFactory::createByType(type), driver) << "a new driver for each call";
  }
}

TEST_F(CreateByTypeTest, TheDraxoKindWaitsOutTheMissingMark) {
  markDraxoMissingFor20s();
  EXPECT_TRUE(VPNProtocolFactory::isProtocolSupportedOnPlatform(T::korvelDraxo));
  EXPECT_FALSE(VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(T::korvelDraxo));
  EXPECT_EQ(VPNProtocolFactory::createByType(T::korvelDraxo), nullptr);
  EXPECT_NE(VPNProtocolFactory::createByType(T::wireguard), nullptr);
  executor.advance(20s);
  EXPECT_TRUE(VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(T::korvelDraxo));
  EXPECT_NE(VPNProtocolFactory::createByType(T::korvelDraxo), nullptr);
}

}  // namespace
}  // namespace korvel::app
