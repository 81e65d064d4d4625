// The text steps of the proxy engine's configuration: golden documents for engine
// documents, share links and SOCKS sheets, and the texts that must come through untouched.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;
using T = VPNProtocolType;

const std::string kLocalInbound =
    R"({"tag":"socks","port":10808,"listen":"127.0.0.1","protocol":"socks","settings":{"auth":"noauth","udp":true},)"
    R"("sniffing":{"enabled":true,"destOverride":["http","tls"]}})";
const std::string kSniffing = R"({"enabled":true,"destOverride":["http","tls"]})";
const std::string kFallbackDns = R"({"servers":["8.8.8.8","9.9.9.9","77.88.8.8","1.1.1.1"]})";

class ProxyEngineText : public ::testing::Test {
 protected:
  ProxyEngineText() { F::serviceDnsServers.clear(); }
  ~ProxyEngineText() override { F::serviceDnsServers.clear(); }
  log::ScopedLogCapture logs;
};

TEST_F(ProxyEngineText, EngineDocumentsGetTheLocalInboundAndTheDnsBlock) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::string outbound = R"({"protocol":"vless","settings":{}})";
  const Case cases[] = {
      {"no inbounds: exactly the local SOCKS inbound, added last", R"( {"outbounds":[)" + outbound + "]}\n",
       R"({"outbounds":[)" + outbound + R"(],"inbounds":[)" + kLocalInbound + R"(],"dns":)" + kFallbackDns + "}"},
      {"null inbounds are replaced in place", R"({"inbounds":null,"outbounds":[]})",
       R"({"inbounds":[)" + kLocalInbound + R"(],"outbounds":[],"dns":)" + kFallbackDns + "}"},
      {"an empty list is replaced", R"({"inbounds":[]})", R"({"inbounds":[)" + kLocalInbound + R"(],"dns":)" + kFallbackDns + "}"},
      {"a SOCKS inbound with sniffing, even off, keeps it",
       R"({"inbounds":[{"protocol":"socks","port":1,"sniffing":{"enabled":false}}]})",
       R"({"inbounds":[{"protocol":"socks","port":1,"sniffing":{"enabled":false}}],"dns":)" + kFallbackDns + "}"},
      {"a SOCKS inbound without sniffing gets it last, others stay",
       R"({"inbounds":[{"protocol":"socks","port":1},{"protocol":"http","port":2},"odd"]})",
       R"({"inbounds":[{"protocol":"socks","port":1,"sniffing":)" + kSniffing +
           R"(},{"protocol":"http","port":2},"odd"],"dns":)" + kFallbackDns + "}"},
      {"its own dns block is replaced in its place", R"({"dns":{"servers":["10.0.0.1"],"hosts":{}},"inbounds":[]})",
       R"({"dns":)" + kFallbackDns + R"(,"inbounds":[)" + kLocalInbound + "]}"},
      {"an XHTTP outbound gets the connection limit",
       R"({"outbounds":[{"protocol":"vless","streamSettings":{"network":"xhttp"}}]})",
       R"({"outbounds":[{"protocol":"vless","streamSettings":{"network":"xhttp","xhttpSettings":{"xmux":)"
       R"({"maxConnections":3}}}}],"inbounds":[)" + kLocalInbound + R"(],"dns":)" + kFallbackDns + "}"},
      {"inbounds that are no list: the trimmed text", " {\"inbounds\":{}} ", R"({"inbounds":{}})"},
      {"not JSON: the trimmed text", "\t{\"outbounds\":[\n", "{\"outbounds\":["},
      {"a duplicate key: the trimmed text", R"({"dns":1,"dns":2})", R"({"dns":1,"dns":2})"},
      {"neither a document nor a link: the trimmed text", " [1,2] ", "[1,2]"},
      {"a link scheme in capitals is no link", " VLESS://u@h.test:443 ", "VLESS://u@h.test:443"},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsVPNProtocol::_prepareXrayConfig(T::xray, c.in), c.out) << c.name;
}

TEST_F(ProxyEngineText, TheServicesDnsServersReplaceTheFallbackOnes) {
  EXPECT_EQ(F::fallbackXrayDnsServers(), (std::vector<std::string>{"8.8.8.8", "9.9.9.9", "77.88.8.8", "1.1.1.1"}));
  F::serviceDnsServers = {"10.66.0.1", "9.9.9.9"};
  EXPECT_EQ(F::fallbackXrayDnsServers(), F::serviceDnsServers);
  EXPECT_EQ(F::socksTcpDnsServers(), (std::vector<std::string>{"tcp://10.66.0.1", "tcp://9.9.9.9"}));
  EXPECT_EQ(WindowsVPNProtocol::_prepareXrayConfig(T::vless, R"({"dns":{"servers":["1.1.1.1"]},"inbounds":[]})"),
            R"({"dns":{"servers":["10.66.0.1","9.9.9.9"]},"inbounds":[)" + kLocalInbound + "]}");
  EXPECT_EQ(F::applyFallbackXrayDns(R"({"a":1})"), R"({"a":1,"dns":{"servers":["10.66.0.1","9.9.9.9"]}})");
  EXPECT_EQ(F::applyFallbackXrayDns("not json"), "not json");
  EXPECT_EQ(F::applyFallbackXrayDns("[]"), "[]");
}

TEST_F(ProxyEngineText, ShareLinksBecomeWholeDocumentsWithDnsAndTheLimit) {
  const std::string link =
      " vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.30:8443?security=tls&sni=cdn.example.test&type=xhttp"
      "&path=%2Fkx#Helsinki\n";
  EXPECT_EQ(WindowsVPNProtocol::_prepareXrayConfig(T::vlessXhttp, link),
            R"({"log":{"loglevel":"warning"},"inbounds":[{"tag":"in_proxy","port":10807,"listen":"127.0.0.1",)"
            R"("protocol":"socks","settings":{"auth":"noauth","udp":true},"sniffing":{"enabled":false}}],)"
            R"("outbounds":[{"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"203.0.113.30",)"
            R"("port":8443,"users":[{"id":"5b78fa2d-2612-4713-9674-ffe67faba739","encryption":"none"}]}]},)"
            R"("streamSettings":{"network":"xhttp","security":"tls","tlsSettings":{"serverName":"cdn.example.test"},)"
            R"("xhttpSettings":{"path":"/kx","mode":"auto","xmux":{"maxConnections":3}}}},)"
            R"({"tag":"direct","protocol":"freedom","settings":{}},{"tag":"blackhole","protocol":"blackhole",)"
            R"("settings":{}}],"dns":)" + kFallbackDns + R"(,"routing":{"domainStrategy":"AsIs","rules":[]}})");
  EXPECT_TRUE(logs.lines().empty());

  // A link the converter cannot read goes on trimmed, and the reason is logged.
  EXPECT_EQ(WindowsVPNProtocol::_prepareXrayConfig(T::vless, " vless://u@h.test:443?type=smoke "),
            "vless://u@h.test:443?type=smoke");
  EXPECT_TRUE(logs.containsFragment("Windows Xray parseFromURL error: the transport \"smoke\" is not supported"))
      << ::testing::PrintToString(logs.formatted());
}

TEST_F(ProxyEngineText, SocksSheetsBecomeTheSocksDocument) {
  const auto document = [](const std::string& server) {
    return R"({"log":{"loglevel":"warning"},"inbounds":[{"tag":"in_proxy","port":10808,"protocol":"socks",)"
           R"("listen":"127.0.0.1","settings":{"auth":"noauth","udp":true},"sniffing":{"enabled":true,)"
           R"("destOverride":["http","tls"]}}],"outbounds":[{"tag":"proxy","protocol":"socks","settings":{"servers":[)" +
           server +
           R"(]}},{"tag":"direct","protocol":"freedom","settings":{}},{"tag":"blackhole","protocol":"blackhole",)"
           R"("settings":{}},{"tag":"dns_out","protocol":"dns"}],"dns":{"servers":["tcp://8.8.8.8","tcp://9.9.9.9",)"
           R"("tcp://77.88.8.8","tcp://1.1.1.1"],"queryStrategy":"UseIPv4"},"routing":{"domainStrategy":"AsIs",)"
           R"("rules":[{"type":"field","inboundTag":["in_proxy"],"network":"udp","port":53,"outboundTag":"dns_out"}]}})";
  };
  struct Case {
    const char* name;
    std::string sheet;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"server, port, user and password", "server = 203.0.113.30\nport=1080\nuser=me\npassword=secret\n",
       document(R"({"address":"203.0.113.30","port":1080,"users":[{"user":"me","pass":"secret"}]})")},
      {"no password: no users", "server=203.0.113.30\nport=1080\nuser=me\n",
       document(R"({"address":"203.0.113.30","port":1080})")},
      {"keys in capitals, the other names of user and password",
       "  ProxyIPAddress = socks.example.test \r\n PORT = 0x438 \r\nUserName=me\r\nPass=pw\r\n",
       document(R"({"address":"socks.example.test","port":1080,"users":[{"user":"me","pass":"pw"}]})")},
      {"the first host key wins and a later line replaces", "ip=198.51.100.1\nhost=h.test\nhost=g.test\nport=1",
       document(R"({"address":"g.test","port":1})")},
      {"port 0", "server=203.0.113.30\nport=0", std::nullopt},
      {"port past 65535", "server=203.0.113.30\nport=65536", std::nullopt},
      {"port not a number", "server=203.0.113.30\nport=socks", std::nullopt},
      {"no port", "server=203.0.113.30", std::nullopt},
      {"no server", "port=1080", std::nullopt},
      {"an \"=\" first or last gives no key", "=203.0.113.30\nhost=\nport=1080", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(F::socksXrayConfigFromKeyValue(c.sheet), c.out) << c.name;

  // Through the preparation: a sheet gives its document; one without a server goes on as a
  // text; a socks5 text beginning with "{" is a document, not a sheet.
  EXPECT_EQ(WindowsVPNProtocol::_prepareXrayConfig(T::socks5, "server=203.0.113.30\nport=1080"),
            document(R"({"address":"203.0.113.30","port":1080})"));
  EXPECT_EQ(WindowsVPNProtocol::_prepareXrayConfig(T::socks5, " server=203.0.113.30\nport=0\n"),
            "server=203.0.113.30\nport=0");
  EXPECT_EQ(WindowsVPNProtocol::_prepareXrayConfig(T::socks5, R"({"inbounds":[]})"),
            R"({"inbounds":[)" + kLocalInbound + R"(],"dns":)" + kFallbackDns + "}");
  EXPECT_EQ(WindowsVPNProtocol::_prepareXrayConfig(T::xray, "server=203.0.113.30\nport=1080"),
            "server=203.0.113.30\nport=1080")
      << "only socks5 reads sheets";
}

TEST_F(ProxyEngineText, TheXhttpLimitGoesWhereNoLimitIsSet) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const auto doc = [](const std::string& stream) { return R"({"outbounds":[{"streamSettings":)" + stream + "}]}"; };
  const Case cases[] = {
      {"no settings", doc(R"({"network":"xhttp"})"),
       doc(R"({"network":"xhttp","xhttpSettings":{"xmux":{"maxConnections":3}}})")},
      {"settings without xmux", doc(R"({"network":" XHTTP ","xhttpSettings":{"path":"/x"}})"),
       doc(R"({"network":" XHTTP ","xhttpSettings":{"path":"/x","xmux":{"maxConnections":3}}})")},
      {"an xmux without a limit keeps its keys", doc(R"({"network":"xhttp","xhttpSettings":{"xmux":{"cMaxReuseTimes":8}}})"),
       doc(R"({"network":"xhttp","xhttpSettings":{"xmux":{"cMaxReuseTimes":8,"maxConnections":3}}})")},
      {"split HTTP settings", doc(R"({"network":"splithttp","splithttpSettings":{"path":"/s"}})"),
       doc(R"({"network":"splithttp","splithttpSettings":{"path":"/s","xmux":{"maxConnections":3}}})")},
      {"split HTTP network with XHTTP settings", doc(R"({"network":"splithttp","xhttpSettings":{}})"),
       doc(R"({"network":"splithttp","xhttpSettings":{"xmux":{"maxConnections":3}}})")},
      {"settings that are no object are replaced", doc(R"({"network":"xhttp","xhttpSettings":"x"})"),
       doc(R"({"network":"xhttp","xhttpSettings":{"xmux":{"maxConnections":3}}})")},
  };
  for (const Case& c : cases) EXPECT_EQ(F::applyXhttpXmuxLimit(c.in), c.out) << c.name;

  // Nothing to change: the very same text, spaces and all.
  for (const std::string& same : {std::string(R"({ "outbounds" : [ {"streamSettings":{"network":"xhttp",)"
                                             R"("xhttpSettings":{"xmux":{"maxConcurrency":"16-32"}}}} ] })"),
                                 std::string(R"({ "outbounds": [{"streamSettings":{"network":"xhttp",)"
                                             R"("xhttpSettings":{"xmux":{"maxConnections":9}}}}, "x", {"streamSettings":)"
                                             R"({"network":"ws"}}] })"),
                                 std::string(R"({ "outbounds": {} })"), std::string("not json at all")}) {
    EXPECT_EQ(F::applyXhttpXmuxLimit(same), same);
  }
}

TEST_F(ProxyEngineText, TheTlsTargetOfAnOutbound) {
  struct Case {
    const char* name;
    std::string outbound;
    std::string tls;
    std::optional<F::TlsPinTarget> target;
  };
  const Case cases[] = {
      {"vnext with a server name", R"({"settings":{"vnext":[{"address":"203.0.113.9","port":443}]}})",
       R"({"serverName":" cdn.example.test "})", F::TlsPinTarget{"203.0.113.9", 443, "cdn.example.test"}},
      {"servers, a blank name: the address", R"({"settings":{"servers":[{"address":"t.example.test","port":8443}]}})",
       R"({"serverName":"  "})", F::TlsPinTarget{"t.example.test", 8443, "t.example.test"}},
      {"vnext before servers", R"({"settings":{"servers":[{"address":"s.test","port":1}],"vnext":[{"address":"v.test","port":2}]}})",
       "{}", F::TlsPinTarget{"v.test", 2, "v.test"}},
      {"an empty vnext: servers", R"({"settings":{"vnext":[],"servers":[{"address":"s.test","port":1}]}})", "{}",
       F::TlsPinTarget{"s.test", 1, "s.test"}},
      {"a fractional port is cut", R"({"settings":{"servers":[{"address":"s.test","port":443.9}]}})", "{}",
       F::TlsPinTarget{"s.test", 443, "s.test"}},
      {"port 0", R"({"settings":{"servers":[{"address":"s.test","port":0}]}})", "{}", std::nullopt},
      {"port past 65535", R"({"settings":{"servers":[{"address":"s.test","port":65536}]}})", "{}", std::nullopt},
      {"no port", R"({"settings":{"servers":[{"address":"s.test"}]}})", "{}", std::nullopt},
      {"an empty address", R"({"settings":{"servers":[{"address":"","port":1}]}})", "{}", std::nullopt},
      {"no settings", R"({"protocol":"vless"})", "{}", std::nullopt},
      {"a first entry that is no object", R"({"settings":{"vnext":["x"]}})", "{}", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<F::TlsPinTarget> target =
        F::_outboundTlsTarget(json::parse(c.outbound).value(), json::parse(c.tls).value());
    ASSERT_EQ(target.has_value(), c.target.has_value()) << c.name;
    if (!target) continue;
    EXPECT_EQ(target->host, c.target->host) << c.name;
    EXPECT_EQ(target->port, c.target->port) << c.name;
    EXPECT_EQ(target->serverName, c.target->serverName) << c.name;
  }
  // An address that is not text, or a port that is not a number, is an error.
  EXPECT_ANY_THROW(F::_outboundTlsTarget(json::parse(R"({"settings":{"servers":[{"address":7,"port":1}]}})").value(),
                                         json::Json::object()));
  EXPECT_ANY_THROW(F::_outboundTlsTarget(
      json::parse(R"({"settings":{"servers":[{"address":"s.test","port":"443"}]}})").value(), json::Json::object()));
}

}  // namespace
}  // namespace korvel::app
