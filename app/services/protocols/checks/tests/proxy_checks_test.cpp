// The proxy family's checks: golden tables of documents, share links and SOCKS sheets, each
// row a case the checks must tell apart.

#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/base64.h"
#include "lib/log/capture.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;
using T = VPNProtocolType;

const std::string kUuid = "5b78fa2d-2612-4713-9674-ffe67faba739";

std::string urlBase64NoFill(const std::string& text) {
  return crypto::base64Encode(crypto::asBytes(text), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}
std::string vmess(const std::string& payload) { return "vmess://" + samples::base64(payload); }
std::string vmessPayload(const std::string& extra) {
  return R"({"add":"203.0.113.30","port":"10086","id":")" + kUuid + R"(")" + extra + "}";
}

// A document with one outbound of `protocol` whose settings are `settings`.
std::string document(const std::string& protocol, const std::string& settings) {
  return R"({"outbounds":[{"protocol":")" + protocol + R"(","settings":)" + settings + "}]}";
}
std::string vnext(const std::string& port, const std::string& id = "\"" + kUuid + "\"") {
  return R"({"vnext":[{"address":"203.0.113.9","port":)" + port + R"(,"users":[{"id":)" + id + "}]}]}";
}
std::string servers(const std::string& port, const std::string& extra = "") {
  return R"({"servers":[{"address":"vpn.example.test","port":)" + port + R"(,"password":"pw")" + extra + "}]}";
}

struct Case {
  std::string name;
  T kind;
  std::string text;
  bool valid;

  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ProxyConfigCheck : public ::testing::TestWithParam<Case> {};

TEST_P(ProxyConfigCheck, AcceptsOnlyUsableConfigurations) {
  const Case& c = GetParam();
  log::ScopedLogCapture logs;
  EXPECT_EQ(F::isValidConfigForProtocol(c.kind, c.text), c.valid) << c.text;
  EXPECT_TRUE(logs.lines().empty()) << "checks never log";
}

const Case kLinkCases[] = {
    {"VlessTlsWebSocket", T::vless, "vless://" + kUuid + "@203.0.113.9:443?security=tls&type=ws&path=%2Fws#n", true},
    {"VlessRealityWithSurroundingBlanks", T::vless,
     "\n vless://" + kUuid + "@vpn.example.test:443?security=reality&pbk=cGJr&sid=ab&flow=xtls-rprx-vision \t", true},
    {"VlessUserNotAUuid", T::vless, "vless://not-a-uuid@203.0.113.9:443?security=tls", false},
    {"VlessWithoutPort", T::vless, "vless://" + kUuid + "@203.0.113.9?security=tls", false},
    {"VlessWithABadHost", T::vless, "vless://" + kUuid + "@bad_host:443", false},
    {"VlessTheConverterCannotRead", T::vless, "vless://" + kUuid + "@203.0.113.9:443?type=carrier-pigeon", false},
    {"VlessSchemeInCapitals", T::vless, "VLESS://" + kUuid + "@203.0.113.9:443", false},
    {"VlessNotAUri", T::vless, "vless://" + kUuid + "@203.0.113.9:443 #with a space", false},
    {"TrojanForVless", T::vless, "trojan://pw@203.0.113.9:443?sni=t.test", false},
    {"VlessXhttpLink", T::vlessXhttp,
     "vless://" + kUuid + "@203.0.113.30:8443?encryption=none&security=tls&sni=cdn.example.test&type=xhttp&path=%2Fkx",
     true},
    {"TrojanForXray", T::xray, "trojan://pw@203.0.113.9:443?sni=t.test", true},
    {"TrojanForV2ray", T::v2ray, "trojan://pw@203.0.113.9:443", true},
    {"TrojanWithoutPassword", T::xray, "trojan://@203.0.113.9:443", false},
    {"TrojanTheConverterCannotRead", T::xray, "trojan://pw@203.0.113.9:443?security=xtls", false},
    {"VlessUserNotAUuidForXray", T::xray, "vless://user@203.0.113.9:443", false},
    {"VlessForXray", T::xray, "vless://" + kUuid + "@203.0.113.9:443", true},
    {"Vmess", T::v2ray, vmess(vmessPayload(R"(,"net":"ws","tls":"tls","sni":"v2.test")")), true},
    {"VmessUrlSafeWithoutFill", T::xray,
     "vmess://" + urlBase64NoFill(vmessPayload(R"(,"net":"grpc","path":"?~~>","ps":"\u00fc")")), true},
    {"VmessWithoutNet", T::v2ray, vmess(vmessPayload("")), false},
    {"VmessNetOutsideTheEight", T::v2ray, vmess(vmessPayload(R"(,"net":"splithttp")")), false},
    {"VmessNetNotText", T::v2ray, vmess(vmessPayload(R"(,"net":1)")), false},
    {"VmessIdNotAUuid", T::v2ray, vmess(R"({"add":"203.0.113.30","port":443,"id":"x","net":"tcp"})"), false},
    {"VmessPortZero", T::v2ray, vmess(R"({"add":"203.0.113.30","port":0,"id":")" + kUuid + R"(","net":"tcp"})"), false},
    {"VmessBadHost", T::v2ray, vmess(R"({"add":"a_b","port":443,"id":")" + kUuid + R"(","net":"tcp"})"), false},
    {"VmessNotJson", T::v2ray, vmess("{\"add\":"), false},
    {"VmessForVless", T::vless, vmess(vmessPayload(R"(,"net":"tcp")")), false},
    {"Shadowsocks", T::shadowsocks,
     "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpmaXh0dXJlLXNzLXBhc3MtMDE@203.0.113.30:8388#Helsinki%20Shadowsocks", true},
    {"OutlineKey", T::outlineVpn, "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpmaXh0dXJlLW91dGxpbmUtMDI@203.0.113.30:8389/?outline=1",
     true},
    {"ShadowsocksPlainUserInformation", T::shadowsocks, "ss://aes-256-gcm:secret@203.0.113.30:8388", false},
    {"ShadowsocksCredentialsEndInAColon", T::shadowsocks, "ss://" + samples::base64("aes-256-gcm:") + "@203.0.113.30:8388",
     false},
    {"ShadowsocksWithoutPort", T::shadowsocks, "ss://" + samples::base64("aes-256-gcm:pw") + "@203.0.113.30", false},
    {"ShadowsocksNeedingAPlugin", T::shadowsocks,
     "ss://" + samples::base64("aes-256-gcm:pw") + "@203.0.113.30:8388/?plugin=obfs-local", false},
    {"ShadowsocksLegacyForm", T::shadowsocks, "ss://" + samples::base64("aes-256-gcm:pw@203.0.113.30:8388"), false},
    {"ShadowsocksForXray", T::xray, "ss://" + samples::base64("aes-256-gcm:pw") + "@203.0.113.30:8388", false},
    {"SocksLinkForVless", T::vless, "socks://203.0.113.30:1080", false},
    {"Blank", T::vless, " \n\t", false},
};

INSTANTIATE_TEST_SUITE_P(Links, ProxyConfigCheck, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return info.param.name; });

const Case kDocumentCases[] = {
    {"VlessDocument", T::vless, document("vless", vnext("443")), true},
    {"VlessDocumentForVlessXhttp", T::vlessXhttp, document("vless", vnext("443")), true},
    {"VmessDocumentForVless", T::vless, document("vmess", vnext("443")), false},
    {"VmessDocumentForV2ray", T::v2ray, document("vmess", vnext("443")), true},
    {"TrojanDocumentForXray", T::xray, document("trojan", servers("443")), true},
    {"ShadowsocksDocumentWhoseOnlyOutboundIsVmess", T::shadowsocks, document("vmess", vnext("443")), false},
    {"ShadowsocksAfterAFreedomOutbound", T::shadowsocks,
     R"({"outbounds":[{"protocol":"freedom","settings":{}},{"protocol":"shadowsocks","settings":)" +
         servers("8388", R"(,"method":"aes-256-gcm")") + "}]}",
     true},
    {"ShadowsocksWithoutMethod", T::outlineVpn, document("shadowsocks", servers("8388")), false},
    {"ShadowsocksWithABlankMethod", T::outlineVpn, document("shadowsocks", servers("8388", R"(,"method":" ")")),
     false},
    {"PortAsAString", T::xray, document("trojan", servers(R"("443")")), true},
    {"PortWithAFraction", T::xray, document("trojan", servers("443.0")), false},
    {"PortZero", T::xray, document("trojan", servers("0")), false},
    {"PortPastTheRange", T::xray, document("trojan", servers("65536")), false},
    {"PortMissing", T::xray, R"({"outbounds":[{"protocol":"trojan","settings":{"servers":[{"address":"h.test","password":"p"}]}}]})",
     false},
    {"BlankPassword", T::xray, R"({"outbounds":[{"protocol":"trojan","settings":{"servers":[{"address":"h.test","port":1,"password":""}]}}]})",
     false},
    {"UserIdNotAUuid", T::vless, document("vless", vnext("443", R"("user")")), false},
    {"UserIdNotText", T::vless, document("vless", vnext("443", "7")), false},
    {"OnlyTheFirstServerCounts", T::vless,
     R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"a_b","port":443,"users":[{"id":")" + kUuid +
         R"("}]},{"address":"203.0.113.9","port":443,"users":[{"id":")" + kUuid + R"("}]}]}}]})",
     false},
    {"OnlyTheFirstUserCounts", T::vless,
     R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"203.0.113.9","port":443,"users":[{"id":"x"},{"id":")" +
         kUuid + R"("}]}]}}]})",
     false},
    {"EntriesThatAreNotObjectsOrHaveNoTextProtocolAreSkipped", T::vless,
     R"({"outbounds":["proxy",{"protocol":7},{"protocol":"vless","settings":)" + vnext("443") + "}]}", true},
    {"SettingsNotAnObject", T::vless, R"({"outbounds":[{"protocol":"vless","settings":[]}]})", false},
    {"NoOutbounds", T::vless, R"({"inbounds":[]})", false},
    {"OutboundsNotAList", T::vless, R"({"outbounds":{"protocol":"vless"}})", false},
    {"NotJson", T::vless, R"({"outbounds":[)", false},
    {"DuplicateKey", T::vless, R"({"outbounds":[],"outbounds":[{"protocol":"vless","settings":)" + vnext("443") + "}]}",
     false},
};

INSTANTIATE_TEST_SUITE_P(Documents, ProxyConfigCheck, ::testing::ValuesIn(kDocumentCases),
                         [](const auto& info) { return info.param.name; });

const Case kSocksCases[] = {
    {"LinkWithCredentials", T::socks5, "socks://" + samples::base64("user:pass") + "@203.0.113.30:1080#n", true},
    {"LinkWithoutUserInformation", T::socks5, "socks://203.0.113.30:1080", true},
    {"LinkWithPlainCredentials", T::socks5, "socks://user:pass@203.0.113.30:1080", false},
    {"LinkCredentialsWithoutSeparator", T::socks5, "socks://" + samples::base64("user") + "@203.0.113.30:1080", false},
    {"LinkWithoutPort", T::socks5, "socks://203.0.113.30", false},
    {"LinkWithABadHost", T::socks5, "socks://bad_host:1080", false},
    {"FirstHostKeyWinsEvenWhenInvalid", T::socks5, "proxyipaddress=bad_host\nhost=203.0.113.1\nport=1080", false},
    {"OnlyIpAndPort", T::socks5, "ip=203.0.113.1\r\nport=1080\r\n", true},
    {"HexadecimalPort", T::socks5, "server=vpn.example.test\nport=0x1BB", true},
    {"KeysInAnyCaseWithBlanks", T::socks5, "  ProxyIPAddress = vpn.example.test \nPORT = 1080", true},
    {"ALaterLineReplacesAnEarlierOne", T::socks5, "host=bad_host\nhost=vpn.example.test\nport=1", true},
    {"AnEqualsSignLastOrFirstGivesNoKey", T::socks5, "host=\n=vpn.example.test\nip=vpn.example.test\nport=1080", true},
    {"EmptyHostValue", T::socks5, "host= \nport=1080", false},
    {"PortZero", T::socks5, "host=vpn.example.test\nport=0", false},
    {"NoPort", T::socks5, "host=vpn.example.test", false},
    {"NoHost", T::socks5, "user=u\nport=1080", false},
    {"Blank", T::socks5, "\n \n", false},
};

INSTANTIATE_TEST_SUITE_P(Socks, ProxyConfigCheck, ::testing::ValuesIn(kSocksCases),
                         [](const auto& info) { return info.param.name; });

TEST(ProxyChecks, TheFirstArtefactThatPassesIsTaken) {
  const std::string plain = "ss://aes-256-gcm:pw@203.0.113.30:8388";
  const std::string good = "ss://" + samples::base64("aes-256-gcm:pw") + "@203.0.113.30:8388";
  const ServiceProtocol entry = ServiceProtocol::fromJson(
      {{"id", "shadowsocks"},
       {"artefacts", {{"client_key_txt", samples::base64(plain)}, {"return_txt", samples::base64(good)}}}});
  EXPECT_EQ(F::_firstValidDecodedArtefact(entry, T::shadowsocks, {"client_key_txt", "return_txt"}), good);
  EXPECT_EQ(F::getConfigFromProtocol(entry, T::shadowsocks), good);
  EXPECT_EQ(F::_firstValidDecodedArtefact(entry, T::shadowsocks, {"client_key_txt"}), std::nullopt);
}

// The runner hands a Hysteria configuration to the client library, which runs with its
// rights: only a client document with a server counts, never one that asks for a TUN
// adapter, a transparent proxy or a key the client has not.
TEST(ProxyChecks, HysteriaConfigurationsAreClientDocuments) {
  const std::string client = "server: vpn.test:443\nauth: secret\ntls:\n  sni: vpn.test\n";
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"a client document", client, true},
      {"with its own loopback listener", client + "socks5:\n  listen: 127.0.0.1:1080\n", true},
      {"any other text", "any text at all", false},
      {"a share link", "hysteria2://secret@vpn.test:443/", false},
      {"no server", "auth: secret\n", false},
      {"a TUN adapter", client + "tun:\n  name: hy\n", false},
      {"a transparent proxy in other letters", client + "TcpTProxy:\n  listen: :2500\n", false},
      {"a key the client has not", client + "exec: calc.exe\n", false},
      {"blank", " \n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(F::isValidConfigForProtocol(T::hysteria, c.text), c.valid) << c.name;
  }
}

TEST(ProxyChecks, OnlyTheProxyFamilyHasProxyConfigurations) {
  const std::string link = "vless://" + kUuid + "@203.0.113.9:443";
  EXPECT_TRUE(F::_isValidProxyConfig(T::vless, link));
  for (T kind : {T::wireguard, T::korvel, T::socks5, T::hysteria, T::korvelDraxo}) {
    EXPECT_FALSE(F::_isValidProxyConfig(kind, link)) << toString(kind);
    EXPECT_FALSE(F::_isValidProxyJson(kind, document("vless", vnext("443")))) << toString(kind);
  }
}

}  // namespace
}  // namespace korvel::app
