#include "platform/proxy_links/share_link.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::proxy_links {
namespace {

std::string compact(const json::Json& value) { return json::writeCompact(value, json::Utf8Policy::RefuseInvalid).value(); }

// The text written the way links carry payloads: base64 of either alphabet, "=" fill or not.
std::string standardBase64(const std::string& text) { return crypto::base64Encode(crypto::asBytes(text)); }
std::string urlBase64NoFill(const std::string& text) {
  return crypto::base64Encode(crypto::asBytes(text), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

const std::string kFixtureVmessPayload =
    R"({"v":"2","ps":"Helsinki V2Ray","add":"203.0.113.30","port":"10086","id":"b61242da-cd70-40b1-ae9c-bd8919c92198",)"
    R"("aid":"0","scy":"auto","net":"ws","type":"none","host":"v2.example.test","path":"/v2","tls":"tls",)"
    R"("sni":"v2.example.test"})";

struct LinkCase {
  std::string name;
  std::string link;
  // The proxy outbound, compact, keys in the converter's order.
  std::string outbound;

  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class ShareLinkOutbounds : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ShareLinkOutbounds, ReadsTheLinkIntoTheFirstOutbound) {
  const LinkCase& c = GetParam();
  const ShareLinkConversion converted = convertShareLink(c.link);
  ASSERT_TRUE(converted.ok()) << converted.error();
  ASSERT_TRUE(converted.document()["outbounds"].is_array());
  EXPECT_EQ(compact(converted.document()["outbounds"][0]), c.outbound);
  EXPECT_TRUE(converted.error().empty());
}

const LinkCase kLinks[] = {
    {"VlessReality",
     "vless://64772bc5-1976-4ddb-b424-533e57af5138@203.0.113.20:443?encryption=none&security=reality"
     "&sni=www.example.test&fp=chrome&pbk=ZwkwNn3Haamkemythzl6mPuk-hQ1taSBOkEPC7HbPwc&sid=6ba85179e30d4fc2&type=tcp"
     "&flow=xtls-rprx-vision#Frankfurt%20VLESS",
     R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"203.0.113.20","port":443,"users":[)"
     R"({"id":"64772bc5-1976-4ddb-b424-533e57af5138","encryption":"none","flow":"xtls-rprx-vision"}]}]},)"
     R"("streamSettings":{"network":"tcp","security":"reality","realitySettings":{"serverName":"www.example.test",)"
     R"("fingerprint":"chrome","publicKey":"ZwkwNn3Haamkemythzl6mPuk-hQ1taSBOkEPC7HbPwc","shortId":"6ba85179e30d4fc2"}}})"},
    {"VlessXhttpTlsOnIpv6",
     "vless://5b78fa2d-2612-4713-9674-ffe67faba739@[2001:db8::7]:8443?security=tls&sni=cdn.example.test"
     "&alpn=h2%2Chttp%2F1.1&allowInsecure=1&fp=firefox&type=xhttp&path=%2Fkx&host=cdn.example.test&mode=packet-up#x",
     R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"2001:db8::7","port":8443,"users":[)"
     R"({"id":"5b78fa2d-2612-4713-9674-ffe67faba739","encryption":"none"}]}]},"streamSettings":{"network":"xhttp",)"
     R"("security":"tls","tlsSettings":{"serverName":"cdn.example.test","allowInsecure":true,"alpn":["h2","http/1.1"],)"
     R"("fingerprint":"firefox"},"xhttpSettings":{"path":"/kx","host":"cdn.example.test","mode":"packet-up"}}})"},
    {"VlessSplitHttpWithExtra",
     "vless://u-1@198.51.100.2:443?type=splithttp&extra=%7B%22xPaddingBytes%22%3A%22100-1000%22%7D",
     R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"198.51.100.2","port":443,"users":[)"
     R"({"id":"u-1","encryption":"none"}]}]},"streamSettings":{"network":"splithttp","security":"none",)"
     R"("splithttpSettings":{"path":"/","mode":"auto","extra":{"xPaddingBytes":"100-1000"}}}})"},
    {"VlessWebSocketWithoutSecurity",
     "vless://id-1@edge.example.test:80?type=ws&path=%2Fws%3Fed%3D2048&host=cdn.example.test",
     R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"edge.example.test","port":80,"users":[)"
     R"({"id":"id-1","encryption":"none"}]}]},"streamSettings":{"network":"ws","security":"none",)"
     R"("wsSettings":{"path":"/ws?ed=2048","host":"cdn.example.test"}}})"},
    {"VlessGrpcMulti", "vless://u@198.51.100.9:443?security=tls&type=grpc&serviceName=tun&mode=multi",
     R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"198.51.100.9","port":443,"users":[)"
     R"({"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"grpc","security":"tls","tlsSettings":{},)"
     R"("grpcSettings":{"serviceName":"tun","multiMode":true}}})"},
    {"VlessH2AndRawNames", "vless://u@198.51.100.9:443?type=h2&host=a.test%2Cb.test",
     R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"198.51.100.9","port":443,"users":[)"
     R"({"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"http","security":"none",)"
     R"("httpSettings":{"path":"/","host":["a.test","b.test"]}}})"},
    {"VlessKcpWithSeed", "vless://u@198.51.100.9:4000?type=kcp&headerType=wechat-video&seed=s33d",
     R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"198.51.100.9","port":4000,"users":[)"
     R"({"id":"u","encryption":"none"}]}]},"streamSettings":{"network":"kcp","security":"none",)"
     R"("kcpSettings":{"header":{"type":"wechat-video"},"seed":"s33d"}}})"},
    {"TrojanIsTlsUnlessTold", "trojan://p%40ss%3Aword@trojan.example.test:443?sni=t.example.test#name",
     R"({"tag":"proxy","protocol":"trojan","settings":{"servers":[{"address":"trojan.example.test","port":443,)"
     R"("password":"p@ss:word"}]},"streamSettings":{"network":"tcp","security":"tls",)"
     R"("tlsSettings":{"serverName":"t.example.test"}}})"},
    {"TrojanWebSocketWithoutSecurity", "trojan://pw@203.0.113.8:8080?security=none&type=ws&path=%2Ft",
     R"({"tag":"proxy","protocol":"trojan","settings":{"servers":[{"address":"203.0.113.8","port":8080,)"
     R"("password":"pw"}]},"streamSettings":{"network":"ws","security":"none","wsSettings":{"path":"/t"}}})"},
    {"TrojanPeerNamesTheServerAndInsecureIsRead", "trojan://pw@203.0.113.8:443?peer=old.example.test&insecure=true",
     R"({"tag":"proxy","protocol":"trojan","settings":{"servers":[{"address":"203.0.113.8","port":443,)"
     R"("password":"pw"}]},"streamSettings":{"network":"tcp","security":"tls",)"
     R"("tlsSettings":{"serverName":"old.example.test","allowInsecure":true}}})"},
    {"VmessWebSocketTls", "vmess://" + standardBase64(kFixtureVmessPayload),
     R"({"tag":"proxy","protocol":"vmess","settings":{"vnext":[{"address":"203.0.113.30","port":10086,"users":[)"
     R"({"id":"b61242da-cd70-40b1-ae9c-bd8919c92198","alterId":0,"security":"auto"}]}]},)"
     R"("streamSettings":{"network":"ws","security":"tls","tlsSettings":{"serverName":"v2.example.test"},)"
     R"("wsSettings":{"path":"/v2","host":"v2.example.test"}}})"},
    {"VmessUrlSafeWithoutFillNumbersAndHttpHeader",
     "vmess://" + urlBase64NoFill(R"({"add":"vm.example.test","port":8443,"id":"5b78fa2d-2612-4713-9674-ffe67faba739",)"
                                  R"("aid":4,"scy":"aes-128-gcm","net":"tcp","type":"http","host":"a.test,b.test",)"
                                  R"("path":"/p","tls":"","ps":"\u00fcber ~~~ ???"})"),
     R"({"tag":"proxy","protocol":"vmess","settings":{"vnext":[{"address":"vm.example.test","port":8443,"users":[)"
     R"({"id":"5b78fa2d-2612-4713-9674-ffe67faba739","alterId":4,"security":"aes-128-gcm"}]}]},)"
     R"("streamSettings":{"network":"tcp","security":"none","tcpSettings":{"header":{"type":"http",)"
     R"("request":{"path":["/p"],"headers":{"Host":["a.test","b.test"]}}}}}})"},
    {"VmessGrpcTakesItsServiceFromThePath",
     "vmess://" + standardBase64(R"({"add":"198.51.100.3","port":"443","id":"x","net":"grpc","type":"multi",)"
                                 R"("path":"svc","tls":"tls","sni":"g.test","alpn":"h2"})") +
         "#name",
     R"({"tag":"proxy","protocol":"vmess","settings":{"vnext":[{"address":"198.51.100.3","port":443,"users":[)"
     R"({"id":"x","alterId":0,"security":"auto"}]}]},"streamSettings":{"network":"grpc","security":"tls",)"
     R"("tlsSettings":{"serverName":"g.test","alpn":["h2"]},"grpcSettings":{"serviceName":"svc","multiMode":true}}})"},
    {"ShadowsocksBase64Credentials",
     "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpmaXh0dXJlLXNzLXBhc3MtMDE@203.0.113.30:8388#Helsinki%20Shadowsocks",
     R"({"tag":"proxy","protocol":"shadowsocks","settings":{"servers":[{"address":"203.0.113.30","port":8388,)"
     R"("method":"chacha20-ietf-poly1305","password":"fixture-ss-pass-01"}]}})"},
    {"OutlineKeyWithItsQuery", "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpmaXh0dXJlLW91dGxpbmUtMDI@203.0.113.30:8389/?outline=1",
     R"({"tag":"proxy","protocol":"shadowsocks","settings":{"servers":[{"address":"203.0.113.30","port":8389,)"
     R"("method":"chacha20-ietf-poly1305","password":"fixture-outline-02"}]}})"},
    {"ShadowsocksPlainCredentials", "ss://2022-blake3-aes-128-gcm:YctPZ6U7xPPcU%2Bgp3u%2BmXA%3D%3D@[2001:db8::5]:443",
     R"({"tag":"proxy","protocol":"shadowsocks","settings":{"servers":[{"address":"2001:db8::5","port":443,)"
     R"("method":"2022-blake3-aes-128-gcm","password":"YctPZ6U7xPPcU+gp3u+mXA=="}]}})"},
    {"ShadowsocksLegacyWholeBase64", "ss://" + standardBase64("aes-256-gcm:se:cret@198.51.100.4:8388") + "#old",
     R"({"tag":"proxy","protocol":"shadowsocks","settings":{"servers":[{"address":"198.51.100.4","port":8388,)"
     R"("method":"aes-256-gcm","password":"se:cret"}]}})"},
    {"SocksBase64Credentials", "socks://Zml4dHVyZS11c2VyOmZpeHR1cmUtcGFzcw@203.0.113.30:1080#Helsinki%20SOCKS5",
     R"({"tag":"proxy","protocol":"socks","settings":{"servers":[{"address":"203.0.113.30","port":1080,)"
     R"("users":[{"user":"fixture-user","pass":"fixture-pass"}]}]}})"},
    {"SocksWithoutCredentials", "socks://127.0.0.1:1080",
     R"({"tag":"proxy","protocol":"socks","settings":{"servers":[{"address":"127.0.0.1","port":1080}]}})"},
    {"SocksPlainCredentialsOnIpv6", "socks://me:p%40ss@[::1]:1081",
     R"({"tag":"proxy","protocol":"socks","settings":{"servers":[{"address":"::1","port":1081,)"
     R"("users":[{"user":"me","pass":"p@ss"}]}]}})"},
};

INSTANTIATE_TEST_SUITE_P(Schemes, ShareLinkOutbounds, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return info.param.name; });

TEST(ShareLinkDocument, IsAFullClientDocumentAroundTheProxyOutbound) {
  const ShareLinkConversion converted = convertShareLink("  socks://127.0.0.1:1080#local\n");
  ASSERT_TRUE(converted.ok()) << converted.error();
  EXPECT_EQ(compact(converted.document()),
            R"({"log":{"loglevel":"warning"},"inbounds":[{"tag":"in_proxy","port":10807,"listen":"127.0.0.1",)"
            R"("protocol":"socks","settings":{"auth":"noauth","udp":true},"sniffing":{"enabled":false}}],)"
            R"("outbounds":[{"tag":"proxy","protocol":"socks","settings":{"servers":[{"address":"127.0.0.1",)"
            R"("port":1080}]}},{"tag":"direct","protocol":"freedom","settings":{}},)"
            R"({"tag":"blackhole","protocol":"blackhole","settings":{}}],"dns":{"servers":["1.1.1.1","8.8.8.8"]},)"
            R"("routing":{"domainStrategy":"AsIs","rules":[]}})");
}

struct FailureCase {
  std::string name;
  std::string link;
  // A part of the reason.
  std::string reason;

  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ShareLinkFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ShareLinkFailures, RefusesWithTheReason) {
  const FailureCase& c = GetParam();
  const ShareLinkConversion converted = convertShareLink(c.link);
  ASSERT_FALSE(converted.ok());
  EXPECT_NE(converted.error().find(c.reason), std::string::npos) << converted.error();
}

const FailureCase kFailures[] = {
    {"Empty", "", "not a vmess, vless, trojan, ss or socks link"},
    {"SchemeInCapitals", "VLESS://u@h.test:443", "not a vmess, vless, trojan, ss or socks link"},
    {"OtherScheme", "https://h.test/", "not a vmess, vless, trojan, ss or socks link"},
    {"NotAUrl", "vless://u@h .test:443", "not a URL"},
    {"VlessWithoutUser", "vless://h.test:443", "no user id"},
    {"VlessWithoutPort", "vless://u@h.test", "no port"},
    {"VlessWithPortZero", "vless://u@h.test:0", "no port"},
    {"VlessWithABarePortColon", "vless://u@h.test:", "no port"},
    {"UnknownTransport", "vless://u@h.test:443?type=carrier-pigeon", "transport \"carrier-pigeon\""},
    {"UnknownSecurity", "vless://u@h.test:443?security=xtls", "security layer \"xtls\""},
    {"RealityWithoutPublicKey", "vless://u@h.test:443?security=reality&sni=x.test", "public key"},
    {"BrokenExtra", "vless://u@h.test:443?type=xhttp&extra=%7Bbroken", "extra"},
    {"TrojanWithoutPassword", "trojan://@h.test:443", "no password"},
    {"VmessNotBase64", "vmess://not-base64!!", "not base64"},
    {"VmessNotAnObject", "vmess://" + standardBase64("[1,2]"), "not a JSON object"},
    {"VmessDuplicateKey", "vmess://" + standardBase64(R"({"add":"h","add":"i","port":1,"id":"x"})"),
     "not a JSON object"},
    {"VmessPortZero", "vmess://" + standardBase64(R"({"add":"h.test","port":"0","id":"x"})"), "port"},
    {"VmessFractionalPort", "vmess://" + standardBase64(R"({"add":"h.test","port":443.0,"id":"x"})"), "port"},
    {"VmessWithoutServer", "vmess://" + standardBase64(R"({"port":443,"id":"x"})"), "names no server"},
    {"VmessWithoutId", "vmess://" + standardBase64(R"({"add":"h.test","port":443})"), "no user id"},
    {"VmessIdNotText", "vmess://" + standardBase64(R"({"add":"h.test","port":443,"id":true})"), "\"id\""},
    {"VmessAlterIdNotANumber", "vmess://" + standardBase64(R"({"add":"h.test","port":443,"id":"x","aid":"y"})"),
     "alter id"},
    {"VmessUnknownNetwork", "vmess://" + standardBase64(R"({"add":"h.test","port":443,"id":"x","net":"smoke"})"),
     "transport \"smoke\""},
    {"ShadowsocksEmptyPassword", "ss://" + standardBase64("aes-256-gcm:") + "@h.test:8388", "empty secret"},
    {"ShadowsocksNoSeparator", "ss://" + standardBase64("method") + "@h.test:8388", "name:secret"},
    {"ShadowsocksWithoutPort", "ss://" + standardBase64("aes-256-gcm:pw") + "@h.test", "no port"},
    {"ShadowsocksLegacyWithoutServer", "ss://" + standardBase64("aes-256-gcm:pw"), "names no server"},
    {"ShadowsocksLegacyNotBase64", "ss://%%%", "neither"},
    {"ShadowsocksLegacyBadPort", "ss://" + standardBase64("aes-256-gcm:pw@h.test:99999"), "port"},
    {"ShadowsocksPlugin", "ss://" + standardBase64("aes-256-gcm:pw") + "@h.test:8388/?plugin=obfs-local%3Bobfs%3Dhttp",
     "plugin"},
    {"SocksWithoutPort", "socks://h.test", "no port"},
    {"SocksCredentialsWithoutSeparator", "socks://" + standardBase64("nocolon") + "@h.test:1080", "name:secret"},
    {"TooLong", "vless://u@h.test:443?path=" + std::string(kMaxShareLinkBytes, 'a'), "too long"},
};

INSTANTIATE_TEST_SUITE_P(Links, ShareLinkFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::proxy_links
