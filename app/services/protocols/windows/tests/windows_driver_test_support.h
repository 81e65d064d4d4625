#pragma once

// The Windows engine driver's tests: virtual time, the fake runner whose "com.korvelvpn.vpn"
// the driver talks to, and what the runner's end expects of each kind that runs here.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app::windows_driver_testing {

namespace fakes = korvel::testing::fakes;
using fakes::Reply;

// A kind that runs here and what the runner's end sees of it. The method names are the
// runner's, written out here rather than taken from the driver, so that a wrong one fails.
struct KindCase {
  std::string name;
  VPNProtocolType type;
  // The engine's name in the driver's log lines.
  std::string engine;
  std::string connect;
  std::string status;
  std::string disconnect;
  // The "protocol" of the connect call; empty: the call has none.
  std::string protocol;
  std::string config;
  // The file whose absence makes the runner refuse the start.
  std::string tool;
  // The configuration the runner receives, when the driver prepares it (the proxy family).
  std::string prepared;

  const std::string& sent() const { return prepared.empty() ? config : prepared; }
  friend void PrintTo(const KindCase& k, std::ostream* os) { *os << k.name; }
};

// The proxy engine's documents as the preparation makes them (with no DNS servers of the
// service): the local SOCKS inbound, the DNS block, the converter's document for a link.
inline std::string preparedInbound() {
  return R"("inbounds":[{"tag":"socks","port":10808,"listen":"127.0.0.1","protocol":"socks","settings":{"auth":"noauth",)"
         R"("udp":true},"sniffing":{"enabled":true,"destOverride":["http","tls"]}}])";
}
inline std::string preparedDns() { return R"("dns":{"servers":["8.8.8.8","9.9.9.9","77.88.8.8","1.1.1.1"]})"; }
inline std::string convertedLink(const std::string& outbound) {
  return R"({"log":{"loglevel":"warning"},"inbounds":[{"tag":"in_proxy","port":10807,"listen":"127.0.0.1",)"
         R"("protocol":"socks","settings":{"auth":"noauth","udp":true},"sniffing":{"enabled":false}}],"outbounds":[)" +
         outbound +
         R"(,{"tag":"direct","protocol":"freedom","settings":{}},{"tag":"blackhole","protocol":"blackhole",)"
         R"("settings":{}}],)" + preparedDns() + R"(,"routing":{"domainStrategy":"AsIs","rules":[]}})";
}
inline std::string convertedShadowsocks() {
  return convertedLink(
      R"({"tag":"proxy","protocol":"shadowsocks","settings":{"servers":[{"address":"192.0.2.1","port":8388,)"
      R"("method":"aes-256-gcm","password":"pass"}]}})");
}

inline const std::vector<KindCase>& kindsThatRunHere() {
  static const std::vector<KindCase> kinds = {
      {"wireguard", VPNProtocolType::wireguard, "wireguard", "wireguardConnect", "wireguardStatus",
       "wireguardDisconnect", "",
       "[Interface]\nPrivateKey = a\nAddress = 10.8.0.2/32\n[Peer]\nPublicKey = b\nAllowedIPs = 0.0.0.0/0\n"
       "Endpoint = 192.0.2.1:51820\n",
       "wireguard.exe"},
      {"korvel", VPNProtocolType::korvel, "korvel", "korvelConnect", "korvelStatus", "korvelDisconnect", "",
       "[Interface]\nPrivateKey = a\nJc = 5\n[Peer]\nEndpoint = 192.0.2.1:443\n", "amneziawg.exe"},
      {"openvpn", VPNProtocolType::openvpn, "openvpn", "openvpnConnect", "status", "openvpnDisconnect", "",
       "client\ndev tun\nremote 192.0.2.1 1194\n", "openvpn.exe"},
      {"softether", VPNProtocolType::softether, "softether", "openvpnConnect", "status", "openvpnDisconnect", "",
       "client\ndev tun\nproto tcp\nremote 192.0.2.1 443\n", "openvpn.exe"},
      {"hysteria", VPNProtocolType::hysteria, "hysteria", "hysteriaConnect", "hysteriaStatus", "hysteriaDisconnect", "",
       "server: 192.0.2.1:443\nauth: secret\n", "quillon_core.dll"},
      {"xray", VPNProtocolType::xray, "xray", "connect", "status", "disconnect", "xray",
       R"({"outbounds":[{"protocol":"vless"}]})", "xray.exe",
       R"({"outbounds":[{"protocol":"vless"}],)" + preparedInbound() + "," + preparedDns() + "}"},
      {"v2ray", VPNProtocolType::v2ray, "v2ray", "connect", "status", "disconnect", "v2ray",
       R"({"outbounds":[{"protocol":"vmess"}]})", "xray.exe",
       R"({"outbounds":[{"protocol":"vmess"}],)" + preparedInbound() + "," + preparedDns() + "}"},
      {"vless", VPNProtocolType::vless, "vless", "connect", "status", "disconnect", "vless",
       "vless://id@192.0.2.1:443?security=reality&pbk=cGJr#x", "xray.exe",
       convertedLink(R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"192.0.2.1","port":443,)"
                     R"("users":[{"id":"id","encryption":"none"}]}]},"streamSettings":{"network":"tcp",)"
                     R"("security":"reality","realitySettings":{"fingerprint":"chrome","publicKey":"cGJr",)"
                     R"("shortId":""}}})")},
      {"vlessXhttp", VPNProtocolType::vlessXhttp, "vless", "connect", "status", "disconnect", "vless",
       R"({"outbounds":[{"protocol":"vless","streamSettings":{"network":"xhttp"}}]})", "xray.exe",
       R"({"outbounds":[{"protocol":"vless","streamSettings":{"network":"xhttp","xhttpSettings":{"xmux":)"
       R"({"maxConnections":3}}}}],)" + preparedInbound() + "," + preparedDns() + "}"},
      {"shadowsocks", VPNProtocolType::shadowsocks, "shadowsocks", "connect", "status", "disconnect", "shadowsocks",
       "ss://YWVzLTI1Ni1nY206cGFzcw@192.0.2.1:8388#x", "xray.exe", convertedShadowsocks()},
      {"outlineVpn", VPNProtocolType::outlineVpn, "outline-vpn", "connect", "status", "disconnect", "outline-vpn",
       "ss://YWVzLTI1Ni1nY206cGFzcw@192.0.2.1:8388/?outline=1", "xray.exe", convertedShadowsocks()},
      {"socks5", VPNProtocolType::socks5, "socks5", "connect", "status", "disconnect", "socks5",
       "server=192.0.2.1\nport=1080\n", "xray.exe",
       R"({"log":{"loglevel":"warning"},"inbounds":[{"tag":"in_proxy","port":10808,"protocol":"socks",)"
       R"("listen":"127.0.0.1","settings":{"auth":"noauth","udp":true},"sniffing":{"enabled":true,)"
       R"("destOverride":["http","tls"]}}],"outbounds":[{"tag":"proxy","protocol":"socks","settings":{"servers":[)"
       R"({"address":"192.0.2.1","port":1080}]}},{"tag":"direct","protocol":"freedom","settings":{}},)"
       R"({"tag":"blackhole","protocol":"blackhole","settings":{}},{"tag":"dns_out","protocol":"dns"}],)"
       R"("dns":{"servers":["tcp://8.8.8.8","tcp://9.9.9.9","tcp://77.88.8.8","tcp://1.1.1.1"],)"
       R"("queryStrategy":"UseIPv4"},"routing":{"domainStrategy":"AsIs","rules":[{"type":"field",)"
       R"("inboundTag":["in_proxy"],"network":"udp","port":53,"outboundTag":"dns_out"}]}})"},
  };
  return kinds;
}

// The status texts `text` repeated `times` times.
inline std::vector<std::string> times(int count, const std::string& text) {
  return std::vector<std::string>(static_cast<std::size_t>(count), text);
}
// Scripts in sequence: `times(1, "disconnected") + times(25, "connecting")`.
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::vector<Reply> textReplies(const std::vector<std::string>& texts) {
  std::vector<Reply> replies;
  for (const std::string& t : texts) replies.push_back(Reply::value(t));
  return replies;
}

// Test names of a (kind, case) parameter: "wireguard_NeverConnected".
struct KindAndCaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
  }
};

class WindowsDriverTest : public app::testing::AppLoopTest {
 protected:
  WindowsDriverTest() {
    WindowsVPNProtocol::configure({.messenger = &runner.appMessenger(), .executor = &executor});
    VPNProtocolFactory::serviceDnsServers.clear();
  }
  ~WindowsDriverTest() override { WindowsVPNProtocol::configure({}); }

  fakes::FakeVpnChannel& vpn() { return runner.vpn; }

  // The calls of `method` that arrived after the call at `index`.
  std::vector<fakes::RecordedCall> callsAfter(std::size_t index, const std::string& method) const {
    std::vector<fakes::RecordedCall> out;
    for (const fakes::RecordedCall& call : runner.vpn.calls(method)) {
      if (call.index > index) out.push_back(call);
    }
    return out;
  }
  // Whether a logged line's text form contains `fragment`.
  bool logged(const std::string& fragment) const { return logs.containsFragment(fragment); }
  // Unhandled failures, less the messenger's own report of a reply the runner's end
  // dropped (a scripted Reply::drop()).
  std::vector<std::string> unhandledFailures() const {
    std::vector<std::string> out;
    for (const std::string& u : unhandled) {
      if (u.find("was dropped without an answer") == std::string::npos) out.push_back(u);
    }
    return out;
  }

  fakes::FakeRunner runner{executor};
};

}  // namespace korvel::app::windows_driver_testing
