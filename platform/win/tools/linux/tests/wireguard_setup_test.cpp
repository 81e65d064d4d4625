#include "platform/win/tools/linux/wireguard/wireguard_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/netif/program_socket_mark.h"
#include "platform/win/tools/linux/wireguard/wireguard_tunnel.h"

namespace korvel::platform::win::tools {
namespace {

// Comparing texts makes a failure print readable prefixes, with their lengths.
std::vector<std::string> texts(const std::vector<netstack::IpPrefix>& prefixes) {
  std::vector<std::string> out;
  for (const auto& prefix : prefixes) out.push_back(prefix.toString());
  return out;
}

TEST(WireGuardSetup, HandsTheDeviceOnlyItsOwnKeysAndTheProgramsMarkAndKeepsTheInterfaceSettingsForTheTools) {
  // The input mixes in what has to be normalised or dropped: a lower-case key, a trailing comment,
  // a foreign FwMark and a PostUp command.
  const auto setup = readWireGuardSetup(
      "[Interface]\n"
      "privatekey = cHJpdmF0ZQ== # the device's\n"
      "Address = 10.66.0.2/32, fd66::2\n"
      "DNS = 10.66.0.1, fd66::1, corp.example.\n"
      "MTU = 1380\n"
      "ListenPort = 51000\n"
      "FwMark = 0x7\n"
      "PostUp = iptables -A FORWARD\n"
      "\n"
      "[Peer]\n"
      "PublicKey = cHVibGlj\n"
      "AllowedIPs = 0.0.0.0/0, ::/0\n"
      "Endpoint = 198.51.100.7:51820\n"
      "PersistentKeepalive = 25\n"
      "[Peer]\n"
      "PublicKey = b3RoZXI=\n"
      "AllowedIPs = 10.70.1.9/16\n"
      "Endpoint = [2001:db8::7]:443\n");
  ASSERT_TRUE(setup) << setup.error().message();
  // FwMark 0x7 gives way to the program's mark, and Address, DNS, MTU and PostUp are gone.
  // AllowedIPs stays as written here, host bits included, unlike the parsed allowedIps below.
  EXPECT_EQ(setup->deviceText,
            "[Interface]\nPrivateKey = cHJpdmF0ZQ==\nListenPort = 51000\nFwMark = " +
                std::to_string(netif::kProgramSocketMark) + "\n" +
                "[Peer]\nPublicKey = cHVibGlj\nAllowedIPs = 0.0.0.0/0, ::/0\nEndpoint = 198.51.100.7:51820\n"
                "PersistentKeepalive = 25\n"
                "[Peer]\nPublicKey = b3RoZXI=\nAllowedIPs = 10.70.1.9/16\nEndpoint = [2001:db8::7]:443\n");
  // fd66::2 came without a length and counts as a single host, /128.
  EXPECT_EQ(texts(setup->addresses), (std::vector<std::string>{"10.66.0.2/32", "fd66::2/128"}));
  EXPECT_EQ(setup->mtu, 1380u);
  EXPECT_EQ(setup->dns.servers, (std::vector<std::string>{"10.66.0.1", "fd66::1"}));
  EXPECT_EQ(setup->dns.domains, (std::vector<std::string>{"corp.example"}));
  // Host bits are cleared, as the device keeps them.
  EXPECT_EQ(texts(setup->allowedIps), (std::vector<std::string>{"0.0.0.0/0", "::/0", "10.70.0.0/16"}));
  // Ports are cut off, and the IPv6 host loses its brackets.
  EXPECT_EQ(setup->endpointHosts, (std::vector<std::string>{"198.51.100.7", "2001:db8::7"}));
}

TEST(WireGuardSetup, RefusesAConfigurationThatWouldMakeABrokenTunnel) {
  struct Case {
    const char* name;
    const char* text;
    const char* says;
  };
  // The error has to contain the text in says, the key at fault. In the resolver option case the
  // doubled backslash puts a backslash and an n into the value, not a line break, so the whole
  // text is one DNS entry.
  const Case cases[] = {
      {"no private key", "[Interface]\nAddress = 10.0.0.2/32\n[Peer]\nPublicKey = a\n", "PrivateKey"},
      {"private key outside the interface", "[Peer]\nPrivateKey = a\nPublicKey = b\n", "PrivateKey"},
      {"bad address", "[Interface]\nPrivateKey = a\nAddress = 10.0.0.300/32\n", "Address"},
      {"bad prefix", "[Interface]\nPrivateKey = a\n[Peer]\nAllowedIPs = 10.0.0.0/33\n", "AllowedIPs"},
      {"bad MTU", "[Interface]\nPrivateKey = a\nMTU = 14x0\n", "MTU"},
      {"MTU too small for IPv4", "[Interface]\nPrivateKey = a\nMTU = 100\n", "MTU"},
      {"DNS that is neither an address nor a name", "[Interface]\nPrivateKey = a\nDNS = 10.0.0.1, a b\n", "DNS"},
      {"DNS with a resolver option", "[Interface]\nPrivateKey = a\nDNS = 10.0.0.1\\noptions x\n", "DNS"},
      {"endpoint without a port", "[Interface]\nPrivateKey = a\n[Peer]\nEndpoint = vpn.example\n", "Endpoint"},
  };
  for (const Case& c : cases) {
    const auto setup = readWireGuardSetup(c.text);
    ASSERT_FALSE(setup) << c.name;
    EXPECT_NE(setup.error().message().find(c.says), std::string::npos) << c.name << ": " << setup.error().message();
  }
}

TEST(WireGuardSetup, RoutesAFullRouteAsItsTwoHalvesAndEveryOtherPrefixAsItIs) {
  // Dereferences the parse result unchecked, so it takes valid literals only.
  const auto parse = [](const char* text) { return *netstack::IpPrefix::parse(text); };
  EXPECT_EQ(texts(routesForAllowedIps({parse("0.0.0.0/0"), parse("::/0"), parse("10.70.0.0/16"), parse("0.0.0.0/0")})),
            (std::vector<std::string>{"0.0.0.0/1", "128.0.0.0/1", "::/1", "8000::/1", "10.70.0.0/16"}));
  EXPECT_TRUE(routesForAllowedIps({}).empty());
}

TEST(WireGuardTunnelName, AllowsWhatAnInterfaceNameCanHold) {
  EXPECT_TRUE(validTunnelName("KorvelVPN"));
  EXPECT_TRUE(validTunnelName("a.b-c_d=e+f"));
  // Fifteen characters are the most an interface name holds beside its NUL, so the sixteen below
  // are refused. Dots are fine within a name, but ".." is not.
  EXPECT_TRUE(validTunnelName("fifteen-chars-x"));
  EXPECT_FALSE(validTunnelName(""));
  EXPECT_FALSE(validTunnelName("sixteen-chars-xy"));
  EXPECT_FALSE(validTunnelName("with space"));
  EXPECT_FALSE(validTunnelName("slash/name"));
  EXPECT_FALSE(validTunnelName(".."));
}

}  // namespace
}  // namespace korvel::platform::win::tools
