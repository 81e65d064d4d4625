// The node addresses a hold lets through: a service's addresses, and the hosts its
// configuration names, resolved.

#include <gtest/gtest.h>

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/tests/reconnect_hold_fixture.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Hosts = std::vector<std::string>;

TEST(ReconnectHoldNodes, NodeAddressesAreTrimmedOnceEachAndNeverEmpty) {
  EXPECT_EQ(ReconnectHold::nodeAddresses({" 198.51.100.7 ", std::nullopt, "", "\t", "198.51.100.7", "2001:db8::1"}),
            (Hosts{"198.51.100.7", "2001:db8::1"}));
  EXPECT_EQ(ReconnectHold::nodeAddresses({}), Hosts{});
}

TEST(ReconnectHoldNodes, EndpointHostsOfEveryConfigurationShape) {
  struct Case {
    const char* name;
    std::string text;
    Hosts hosts;
  };
  const Case cases[] = {
      {"WireGuard host and port", "[Peer]\nEndpoint = 198.51.100.7:51820\n", {"198.51.100.7"}},
      {"WireGuard bracketed IPv6", "Endpoint = [2001:db8::1]:51820", {"2001:db8::1"}},
      {"WireGuard bare IPv6 stays whole", "Endpoint = 2001:db8::1", {"2001:db8::1"}},
      {"WireGuard name, key in any case, no blanks", "endpoint=vpn.example.test:51820", {"vpn.example.test"}},
      {"WireGuard blanks and a comment", "  ENDPOINT  =  a.test:1  # first", {"a.test"}},
      {"WireGuard CRLF lines, repeats once", "Endpoint = a.test:1\r\nEndpoint = b.test:2\r\nEndpoint = a.test:3\r\n",
       {"a.test", "b.test"}},
      {"WireGuard key not first", "PublicEndpoint = x.test:1\n# Endpoint = y.test:1", {}},
      {"WireGuard without a value", "Endpoint =\nEndpoint", {}},
      {"WireGuard blanks around the port's colon", "Endpoint = w.test : 51820", {"w.test"}},
      {"WireGuard unclosed bracket names no host", "Endpoint = [2001:db8::1\nEndpoint = [2001:db8::2]", {"2001:db8::2"}},
      {"OpenVPN remotes", "client\nremote vpn.example.test 1194 udp\n  remote 203.0.113.9 443\n",
       {"vpn.example.test", "203.0.113.9"}},
      {"OpenVPN is case-sensitive and needs a blank", "Remote a.test 1\nremote-cert-tls server\nremote\n", {}},
      {"share link with a port", "vless://uuid@host.test:443?type=ws#name", {"host.test"}},
      {"share link with IPv6", "ss://YWVzOnB3@[2001:db8::5]:8388#x", {"2001:db8::5"}},
      {"share link scheme in any case, path", "VMESS://id@H.test/path", {"H.test"}},
      {"share link with a password", "socks5://user:pass@s.test:1080", {"s.test"}},
      {"two links in one text", "trojan://pw@h1.test:443 trojan://pw@h2.test:443", {"h1.test", "h2.test"}},
      {"a link without user information", "https://example.test/path", {}},
      {"JSON vnext address kept as written",
       R"({"outbounds":[{"settings":{"vnext":[{"address":"203.0.113.5:443"}]}}]})", {"203.0.113.5:443"}},
      {"JSON peers endpoint loses its port",
       R"( {"outbounds":[{"settings":{"peers":[{"endpoint":"203.0.113.5:443"},{"endpoint":"[2001:db8::9]:1"}]}}]})",
       {"203.0.113.5", "2001:db8::9"}},
      {"JSON servers, vnext first, a null address falls to endpoint",
       R"({"outbounds":[{"protocol":"freedom"},{"settings":{"servers":[{"address":"s.test"}],
           "vnext":[{"address":null,"endpoint":"v.test"}, {"address": 7}, 3]}}]})",
       {"v.test", "s.test"}},
      {"JSON that does not decode leaves the links", "{ not json vless://a@b.test:1", {"b.test"}},
      {"JSON without outbounds", R"({"outbounds":{"settings":{}}})", {}},
      {"every rule in order", "remote o.test 1\nEndpoint = w.test:1\nvless://x@l.test:2\n", {"w.test", "o.test", "l.test"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReconnectHold::endpointHosts(c.text), c.hosts) << c.name;
}

TEST(ReconnectHoldNodes, EndpointHostsOfAHugeTextWithoutBlanksEndInOnePass) {
  std::string text = "vless://" + std::string(4'000'000, 'a') + " Endpoint = 198.51.100.7:1";
  text += "\nss://" + std::string(2'000'000, 'b') + "@h.test";
  EXPECT_EQ(ReconnectHold::endpointHosts(text), (Hosts{"h.test"}));
}

class ReconnectHoldResolveTest : public testing::ReconnectHoldTest {};

TEST_F(ReconnectHoldResolveTest, LiteralsStayNamesAreLookedUpAndANameWithoutAnswerNeedsDns) {
  names["a.test"] = {IpAddress::parse("203.0.113.1").value(), IpAddress::parse("198.51.100.7").value()};
  const time::MonoTime start = now();
  const ResolvedNodes resolved = await(
      ReconnectHold::resolveNodes({"198.51.100.7", "a.test", "missing.test", "slow.test", "2001:db8::1"}));
  EXPECT_EQ(resolved.addresses, (Hosts{"198.51.100.7", "203.0.113.1", "2001:db8::1"}));
  EXPECT_TRUE(resolved.needsDns);
  EXPECT_EQ(lookups, (Hosts{"a.test", "missing.test", "slow.test"}));
  EXPECT_EQ(now() - start, 3s) << "the silent lookup is bounded by 3 s";
}

TEST_F(ReconnectHoldResolveTest, OnlyLiteralsNeedNoDnsAndNoLookup) {
  const ResolvedNodes resolved = await(ReconnectHold::resolveNodes({"2001:db8::1", "198.51.100.7", "2001:db8::1"}));
  EXPECT_EQ(resolved.addresses, (Hosts{"2001:db8::1", "198.51.100.7"}));
  EXPECT_FALSE(resolved.needsDns);
  EXPECT_TRUE(lookups.empty());
}

}  // namespace
}  // namespace korvel::app
