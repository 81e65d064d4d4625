// What the driver answers without a word on the channel: an empty configuration, a kind the
// runner has no engine for; and which kinds the runner's Xray engine serves.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/tests/windows_driver_test_support.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"

namespace korvel::app::windows_driver_testing {
namespace {

class EveryKindTest : public WindowsDriverTest, public ::testing::WithParamInterface<VPNProtocolType> {};

TEST_P(EveryKindTest, AnEmptyConfigurationIsRefusedBeforeTheChannel) {
  WindowsVPNProtocol driver(GetParam());
  EXPECT_EQ(driver.type(), GetParam());
  EXPECT_EQ(await(driver.connect("")), (ConnectResult{ConnectResultReason::invalidConfig, "empty config"}));
  EXPECT_TRUE(vpn().calls().empty()) << ::testing::PrintToString(vpn().methods());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindTest, ::testing::ValuesIn(allVpnProtocolTypes()),
                         [](const auto& info) { return std::string(vpnProtocolTypeName(info.param)); });

class NoEngineTest : public WindowsDriverTest, public ::testing::WithParamInterface<VPNProtocolType> {};

TEST_P(NoEngineTest, AKindWithoutAnEngineHereIsRefusedWithoutChannelTraffic) {
  WindowsVPNProtocol driver(GetParam());
  EXPECT_EQ(
      await(driver.connect("[Interface]\n")),
      (ConnectResult{ConnectResultReason::platformRejected, "no native engine wired for this protocol on Windows"}));
  EXPECT_EQ(await(driver.status()), ConnectionStatus::unknown);
  EXPECT_FALSE(await(driver.disconnect()));
  EXPECT_TRUE(vpn().calls().empty()) << ::testing::PrintToString(vpn().methods());
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoEngineTest,
                         ::testing::Values(VPNProtocolType::korvelDraxo, VPNProtocolType::lightway,
                                           VPNProtocolType::strongswan, VPNProtocolType::ikev2Ipsec,
                                           VPNProtocolType::openconnect, VPNProtocolType::pptp,
                                           VPNProtocolType::trustTunnel),
                         [](const auto& info) { return std::string(vpnProtocolTypeName(info.param)); });

TEST(XrayEngineKinds, AreTheProxyFamilyExactly) {
  const std::set<VPNProtocolType> family = {
      VPNProtocolType::xray,        VPNProtocolType::v2ray,      VPNProtocolType::vless, VPNProtocolType::vlessXhttp,
      VPNProtocolType::shadowsocks, VPNProtocolType::outlineVpn, VPNProtocolType::socks5};
  for (VPNProtocolType type : allVpnProtocolTypes()) {
    EXPECT_EQ(VPNProtocolFactory::isXrayEngineProtocol(type), family.count(type) == 1) << vpnProtocolTypeName(type);
  }
}

// Without a messenger a start fails as a channel failure would, before anything is issued.
TEST_F(WindowsDriverTest, WithoutAMessengerEveryCallAnswersItsFailureValue) {
  WindowsVPNProtocol::configure({.executor = &executor});
  WindowsVPNProtocol driver(VPNProtocolType::wireguard);
  const ConnectResult r = await(driver.connect(kindsThatRunHere().front().config));
  EXPECT_EQ(r.reason, ConnectResultReason::unknown);
  EXPECT_NE(r.detail.value_or("").find("StateError"), std::string::npos) << r.detail.value_or("");
  EXPECT_EQ(await(driver.status()), ConnectionStatus::unknown);
  EXPECT_FALSE(await(driver.disconnect()));
  EXPECT_TRUE(vpn().calls().empty());
  EXPECT_FALSE(logged("undoing failed start"));
  EXPECT_TRUE(unhandledFailures().empty()) << ::testing::PrintToString(unhandled);
}

}  // namespace
}  // namespace korvel::app::windows_driver_testing
