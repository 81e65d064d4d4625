#include "app/services/protocols/vpn_protocol_factory.h"

#include <gtest/gtest.h>

#include "lib/json/json.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json parse(const char* text) { return json::parse(text).value(); }

struct AliasCase {
  const char* text;
  std::optional<VPNProtocolType> kind;
};

TEST(VpnProtocolFactory, BackendNamesAndAliases) {
  const AliasCase cases[] = {
      {"korvel", VPNProtocolType::korvel},          {"  AWG2 ", VPNProtocolType::korvel},
      {"KorvelVPN", VPNProtocolType::korvel},       {"korvel-draxo", VPNProtocolType::korvelDraxo},
      {"wg", VPNProtocolType::wireguard},           {"vless-xhttp", VPNProtocolType::vlessXhttp},
      {"outline", VPNProtocolType::outlineVpn},     {"vless-reality", VPNProtocolType::vless},
      {"ss", VPNProtocolType::shadowsocks},         {"hy2", VPNProtocolType::hysteria},
      {"ipsec", VPNProtocolType::ikev2Ipsec},       {"anyconnect", VPNProtocolType::openconnect},
      {"soft-ether", VPNProtocolType::softether},   {"socks", VPNProtocolType::socks5},
      {"trust-tunnel", VPNProtocolType::trustTunnel}, {"trusttunnel", VPNProtocolType::trustTunnel},
      {"korvelDraxo", std::nullopt},                {"", std::nullopt},
      {"wire guard", std::nullopt},
      // Unicode white space and a byte-order mark around the name are trimmed too.
      {"\xC2\xA0wireguard\xE3\x80\x80", VPNProtocolType::wireguard},
      {"\xEF\xBB\xBFkorvel-draxo\r\n", VPNProtocolType::korvelDraxo},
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
}

TEST(VpnProtocolFactory, ThirteenKindsRunHere) {
  int supported = 0;
  for (VPNProtocolType type : allVpnProtocolTypes()) supported += VPNProtocolFactory::isProtocolSupportedOnPlatform(type);
  EXPECT_EQ(supported, 13);
  EXPECT_FALSE(VPNProtocolFactory::isProtocolSupportedOnPlatform(VPNProtocolType::pptp));
  EXPECT_TRUE(VPNProtocolFactory::isProtocolSupportedOnPlatform(VPNProtocolType::softether));
  EXPECT_EQ(engineProtocolName(VPNProtocolType::vlessXhttp), "vless");
}

TEST(VpnProtocolFactory, WireGuardProfiles) {
  const std::string complete =
      "[Interface]\nPrivateKey = abc=\nAddress = 10.0.0.2/32\n\n[Peer]\nPublicKey = def=\n"
      "AllowedIPs = 0.0.0.0/0\nEndpoint = 192.0.2.1:51820\n";
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {complete, true},
      {"[interface]\r\nprivatekey=a\r\naddress=10.0.0.2/32\r\n[peer]\r\npublickey=b\r\nallowedips=::/0\r\nendpoint=h:1\r\n", true},
      {"", false},
      {"[Interface]\nPrivateKey = abc=\nAddress = 10.0.0.2/32\n", false},  // no peer
      {"[Interface]\nPrivateKey = abc=\n[Peer]\nPublicKey = d\nAllowedIPs = 0.0.0.0/0\nEndpoint = h:1\n", false},
      {complete + "[Peer]\nPublicKey = second\n", false},  // a second peer without its fields
      {"[Interface]\nPrivateKey =\nAddress = 10.0.0.2/32\n[Peer]\nPublicKey = d\nAllowedIPs = 0/0\nEndpoint = h:1\n", false},
      // Saved with a byte-order mark, indented with no-break spaces: lines are trimmed of
      // Unicode white space.
      {"\xEF\xBB\xBF" + complete, true},
      {"[Interface]\xC2\xA0\nPrivateKey = a\nAddress = 10.0.0.2/32\n\xE2\x80\x83[Peer]\nPublicKey = b\n"
       "AllowedIPs = ::/0\nEndpoint\xC2\xA0= h:1\n",
       true},
      // A key with only white space as its value still has none.
      {"[Interface]\nPrivateKey = \xC2\xA0\nAddress = 10.0.0.2/32\n[Peer]\nPublicKey = d\nAllowedIPs = 0/0\nEndpoint = h:1\n",
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(VPNProtocolFactory::isValidWireGuardConfig(c.text), c.valid) << c.text;
}

TEST(VpnProtocolFactory, DeclaredKindsOnceInDisplayOrder) {
  auto service = ActiveService::fromJson(parse(R"({
    "id": "s1", "config_base64": "W0ludGVyZmFjZV0=", "selected_protocol_id": "ss", "protocol_id": "wg",
    "protocols": [{"protocol": "korvel-draxo"}, {"protocol": "vless"}, {"protocol": "nonsense"}, "xray"]})"));
  const std::vector<VPNProtocolType> want{VPNProtocolType::korvelDraxo, VPNProtocolType::shadowsocks,
                                          VPNProtocolType::vless, VPNProtocolType::wireguard, VPNProtocolType::xray};
  EXPECT_EQ(VPNProtocolFactory::declaredProtocolsForService(*service), want);

  auto free = ActiveService::fromJson(parse(R"({"id": "free:1", "tier": "free", "protocol_id": "wg",
    "protocols": [{"protocol": "korvel-draxo"}]})"));
  EXPECT_EQ(VPNProtocolFactory::declaredProtocolsForService(*free), std::vector{VPNProtocolType::korvelDraxo});
}

}  // namespace
}  // namespace korvel::app
