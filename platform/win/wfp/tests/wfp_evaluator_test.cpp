/*
 * Runs tables of made-up connections against a simulated filter engine and checks both the action
 * and the name of the filter that decided. Small builders make conditions, filters and
 * connections; dnsLimit and hold put them together into the two filter sets under test. The
 * fixture installs a set through a port, and each table row is then judged by the simulated host
 * that both ports share. Sets are installed before their table is run, and the order of the
 * installs matters where a test later closes one session by its index. The last test needs no
 * engine and calls the matching function directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/files/sim_file_system.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/wfp/sim_wfp.h"

// Golden tables: which connections the filters in force block or permit, and which filter
// decides, for the DNS limit of a tunnel, the reconnect hold, both at once, and weights.

namespace korvel::platform::win {
namespace {

using toolkit::io::net::IpAddress;

// The filters compare a whole LUID for equality, so the cases need these four values to differ
// from one another.
constexpr InterfaceLuid kTunnel{0x0006'0000'0100'0000};
constexpr InterfaceLuid kCorporate{0x0006'0000'0200'0000};
constexpr InterfaceLuid kWifi{0x0047'0000'0300'0000};
constexpr InterfaceLuid kLoopback{0x0018'0000'0000'0000};
const std::string kRunner = "C:\\Program Files\\KorvelVPN\\korvel_vpn.exe";
const std::string kBrowser = "C:\\Program Files\\Browser\\browser.exe";
const std::string kResolver = "C:\\Windows\\System32\\svchost.exe";

constexpr auto kV4 = WfpLayer::aleAuthConnectV4;
constexpr auto kV6 = WfpLayer::aleAuthConnectV6;
constexpr auto kInV4 = WfpLayer::aleAuthRecvAcceptV4;
constexpr auto kInV6 = WfpLayer::aleAuthRecvAcceptV6;

// The parse result is dereferenced unchecked, so the text must be a valid address literal.
IpAddress ip(const char* text) { return *IpAddress::parse(text); }

// Takes the text of an IPv6 address and copies its bytes in the order the address holds them,
// first byte first, which is the order the prefix comparison walks.
WfpV6Address v6(const char* text) {
  WfpV6Address bytes{};
  const auto address = ip(text);
  std::copy(address.bytes().begin(), address.bytes().end(), bytes.begin());
  return bytes;
}

// The parameter types of these builders choose the alternative the condition's variant holds: 16
// bits for ports, 8 for the protocol. The evaluator looks for exactly that type, so a port held as
// another integer type would never match, even with an equal number.
WfpCondition remotePort(std::uint16_t port) { return {WfpField::ipRemotePort, WfpMatch::equal, port}; }
WfpCondition localPort(std::uint16_t port) { return {WfpField::ipLocalPort, WfpMatch::equal, port}; }
WfpCondition protocol(std::uint8_t number) { return {WfpField::ipProtocol, WfpMatch::equal, number}; }
WfpCondition onInterface(InterfaceLuid luid) { return {WfpField::ipLocalInterface, WfpMatch::equal, luid}; }
// Uses the all-bits-set match, so the condition would still hold if a connection carried further
// flags besides loopback.
WfpCondition loopbackFlag() { return {WfpField::flags, WfpMatch::flagsAllSet, kWfpConditionFlagIsLoopback}; }
// The id comes from the same function the evaluator applies to a connection's path, so both sides
// are normalised alike before they are compared.
WfpCondition app(const std::string& path) { return {WfpField::aleAppId, WfpMatch::equal, wfpAppIdForPath(path)}; }
WfpCondition v4Net(std::uint32_t address, std::uint32_t mask) {
  return {WfpField::ipRemoteAddress, WfpMatch::equal, WfpV4AddrMask{address, mask}};
}
WfpCondition v6Net(const char* prefix, std::uint8_t length) {
  return {WfpField::ipRemoteAddress, WfpMatch::equal, WfpV6AddrMask{v6(prefix), length}};
}

WfpFilter filter(std::string name, WfpLayer layer, WfpAction action, std::uint8_t weight,
                 std::vector<WfpCondition> conditions) {
  return WfpFilter{std::move(name), layer, action, weight, std::move(conditions)};
}

// The DNS limit of a tunnel: DNS only through the tunnel, a corporate VPN, loopback, and the
// runner's own queries to private resolvers.
std::vector<WfpFilter> dnsLimit() {
  // The permits weigh 15 and the block 14, so the block decides just those port 53 connections
  // that no permit meets. The accept layers get no filter here, which leaves inbound traffic to
  // the default permit.
  std::vector<WfpFilter> set;
  for (const auto layer : {kV4, kV6}) {
    set.push_back(filter("dns: tunnel", layer, WfpAction::permit, 15, {remotePort(53), onInterface(kTunnel)}));
    set.push_back(filter("dns: corporate", layer, WfpAction::permit, 15, {remotePort(53), onInterface(kCorporate)}));
    set.push_back(filter("dns: loopback", layer, WfpAction::permit, 15, {remotePort(53), loopbackFlag()}));
    set.push_back(filter("dns: block", layer, WfpAction::block, 14, {remotePort(53)}));
  }
  // The four networks are conditions on one field and so are alternatives, while the port and the
  // program must hold as well. This permit is added on the IPv4 layer alone, so the runner's query
  // to fd00::1 outside the tunnel falls to the block.
  set.push_back(filter("dns: local resolver", kV4, WfpAction::permit, 15,
                       {remotePort(53), app(kRunner), v4Net(0x0A000000, 0xFF000000), v4Net(0xAC100000, 0xFFF00000),
                        v4Net(0xC0A80000, 0xFFFF0000), v4Net(0xA9FE0000, 0xFFFF0000)}));
  return set;
}

// The reconnect hold: everything blocked but loopback, the runner, the local network, one
// node per IP version, the system resolver's DNS and DHCP.
std::vector<WfpFilter> hold() {
  std::vector<WfpFilter> set;
  // The accept layers are covered too, because a filter acts on its own layer alone; without them
  // inbound connections would meet no filter and be permitted.
  for (const auto layer : {kV4, kV6, kInV4, kInV6}) {
    const bool outbound = layer == kV4 || layer == kV6;
    set.push_back(filter("hold: loopback", layer, WfpAction::permit, 12, {loopbackFlag()}));
    set.push_back(filter("hold: runner", layer, WfpAction::permit, 12, {app(kRunner)}));
    // Address values must fit the layer's IP version. An IPv4 mask on an IPv6 layer would be
    // refused as a type mismatch by the filter check, and would match nothing in the evaluator.
    if (isIpv6Layer(layer)) {
      set.push_back(filter("hold: local network", layer, WfpAction::permit, 12,
                           {v6Net("fe80::", 10), v6Net("fc00::", 7), v6Net("ff00::", 8)}));
      set.push_back(filter("hold: node", layer, WfpAction::permit, 12,
                           {{WfpField::ipRemoteAddress, WfpMatch::equal, v6("2001:db8::7")}}));
    } else {
      set.push_back(filter("hold: local network", layer, WfpAction::permit, 12,
                           {v4Net(0x0A000000, 0xFF000000), v4Net(0xAC100000, 0xFFF00000),
                            v4Net(0xC0A80000, 0xFFFF0000), v4Net(0xA9FE0000, 0xFFFF0000),
                            v4Net(0xE0000000, 0xF0000000), v4Net(0xFFFFFFFF, 0xFFFFFFFF)}));
      set.push_back(filter("hold: node", layer, WfpAction::permit, 12,
                           {{WfpField::ipRemoteAddress, WfpMatch::equal, std::uint32_t{0xCB007107}}}));  // 203.0.113.7
    }
    if (outbound) {
      // The two protocols are alternatives, so UDP and TCP both pass, while protocol 132 in the
      // table below fails this filter and falls to the block. The program and port 53 are required
      // in either case.
      set.push_back(filter("hold: resolver", layer, WfpAction::permit, 12,
                           {app(kResolver), remotePort(53), protocol(17), protocol(6)}));
      // Here the three conditions are on three different fields and must all hold: UDP, the
      // client's port and the server's port. There is no address or program condition, so a lease
      // server outside the local ranges is reachable.
      set.push_back(filter("hold: dhcp", layer, WfpAction::permit, 12,
                           isIpv6Layer(layer) ? std::vector{protocol(17), localPort(546), remotePort(547)}
                                              : std::vector{protocol(17), localPort(68), remotePort(67)}));
    }
    // With no conditions this matches every connection on the layer. Its weight of 1 is below the
    // permits' 12, so it decides only where none of them matches.
    set.push_back(filter("hold: block", layer, WfpAction::block, 1, {}));
  }
  return set;
}

// One row of a table. The deciding filter is checked beside the action, so a row fails when the
// right action comes from the wrong filter.
struct Case {
  const char* what;
  WfpConnection connection;
  WfpAction action;
  const char* decidedBy;  // "" when no filter matched
};

// The address must be of the layer's IP version, or no address condition can match it. The fixed
// local port 50000 keeps a connection clear of the DHCP permits, which ask for 68 or 546; fromPort
// changes it where a case needs those.
WfpConnection to(WfpLayer layer, const std::string& appPath, InterfaceLuid via, const char* address,
                 std::uint16_t port, std::uint8_t ipProtocol = 17) {
  return WfpConnection{.layer = layer, .appPath = appPath, .localInterface = via, .remoteAddress = ip(address),
                       .remotePort = port, .localPort = 50000, .ipProtocol = ipProtocol};
}

WfpConnection overLoopback(WfpConnection connection) {
  connection.loopback = true;
  connection.localInterface = kLoopback;
  return connection;
}

WfpConnection fromPort(WfpConnection connection, std::uint16_t port) {
  connection.localPort = port;
  return connection;
}

// Holds one simulated host with two ports on it, each standing for a process. The member order
// matters: the clock comes before the host that takes it, and the host before the facet reference
// and the ports made from it. Destruction runs in reverse, so the ports close their sessions while
// the host still exists.
class WfpEvaluatorTest : public ::testing::Test {
 protected:
  // Each set in a dynamic session of its own, through its own process's port.
  void install(WfpPort& port, const std::vector<WfpFilter>& set, bool transaction) {
    WfpEngine engine;
    ASSERT_EQ(port.openEngine(WfpSessionOptions{.dynamic = true}, engine), 0u);
    // Inside a transaction the added filters come into force together at the commit; without one,
    // each is in force as soon as it is added.
    if (transaction) {
      ASSERT_EQ(port.beginTransaction(engine), 0u);
    }
    for (const auto& f : set) ASSERT_EQ(port.addFilter(engine, f), 0u) << f.displayName;
    if (transaction) {
      ASSERT_EQ(port.commitTransaction(engine), 0u);
    }
    // Reached only when every step before it succeeded. The handles stand in the order of the
    // install calls, which the weight test relies on when it closes engines[1].
    engines.push_back(engine);
  }

  void expectTable(const std::vector<Case>& cases) {
    // The checks do not stop the loop, so one run reports every failing row, each named by its
    // text.
    for (const auto& c : cases) {
      const auto verdict = wfp.evaluate(c.connection);
      EXPECT_EQ(verdict.action, c.action) << c.what;
      EXPECT_EQ(verdict.filterName, c.decidedBy) << c.what;
    }
  }

  time::VirtualClock clock;
  sim::SimHost host{clock};
  sim::SimWfp& wfp = host.facet<sim::SimWfp>();
  std::unique_ptr<WfpPort> bridge = makeSimWfpPort(host);
  std::unique_ptr<WfpPort> window = makeSimWfpPort(host);
  std::vector<WfpEngine> engines;
};

constexpr auto P = WfpAction::permit;
constexpr auto B = WfpAction::block;

TEST_F(WfpEvaluatorTest, DnsLimitKeepsNameResolutionInsideTheTunnel) {
  install(*bridge, dnsLimit(), false);
  expectTable({
      {"DNS through the tunnel", to(kV4, kBrowser, kTunnel, "1.1.1.1", 53), P, "dns: tunnel"},
      {"TCP DNS through the tunnel", to(kV4, kBrowser, kTunnel, "1.1.1.1", 53, 6), P, "dns: tunnel"},
      {"DNS through a corporate VPN", to(kV4, kBrowser, kCorporate, "10.9.0.1", 53), P, "dns: corporate"},
      {"DNS around the tunnel", to(kV4, kResolver, kWifi, "8.8.8.8", 53), B, "dns: block"},
      {"DNS on loopback", overLoopback(to(kV4, kResolver, kWifi, "127.0.0.1", 53)), P, "dns: loopback"},
      {"runner to the home router", to(kV4, kRunner, kWifi, "192.168.1.1", 53), P, "dns: local resolver"},
      {"runner to a link-local resolver", to(kV4, kRunner, kWifi, "169.254.10.1", 53), P, "dns: local resolver"},
      {"runner to 172.31.255.255", to(kV4, kRunner, kWifi, "172.31.255.255", 53), P, "dns: local resolver"},
      {"runner to 172.32.0.1, outside 172.16/12", to(kV4, kRunner, kWifi, "172.32.0.1", 53), B, "dns: block"},
      {"runner to a public resolver", to(kV4, kRunner, kWifi, "8.8.8.8", 53), B, "dns: block"},
      {"another program to the home router", to(kV4, kBrowser, kWifi, "192.168.1.1", 53), B, "dns: block"},
      {"HTTPS around the tunnel", to(kV4, kBrowser, kWifi, "93.184.216.34", 443, 6), P, ""},
      {"IPv6 DNS around the tunnel", to(kV6, kResolver, kWifi, "2001:4860:4860::8888", 53), B, "dns: block"},
      {"IPv6 DNS through the tunnel", to(kV6, kResolver, kTunnel, "2001:4860:4860::8888", 53), P, "dns: tunnel"},
      {"IPv6 runner to a private resolver: no such permit", to(kV6, kRunner, kWifi, "fd00::1", 53), B, "dns: block"},
      {"inbound DNS is not limited", to(kInV4, kResolver, kWifi, "8.8.8.8", 53), P, ""},
  });
}

TEST_F(WfpEvaluatorTest, HoldLetsOnlyTheSwitchThrough) {
  install(*window, hold(), true);
  // A lease renewal goes to the server itself, outside the local ranges.
  auto dhcp = fromPort(to(kV4, kResolver, kWifi, "198.51.100.1", 67), 68);
  // Differs from the lease renewal above in its protocol alone, so its block shows that the ports
  // are not enough.
  auto dhcpTcp = fromPort(to(kV4, kResolver, kWifi, "198.51.100.1", 67, 6), 68);
  // This server is neither in the local IPv6 ranges nor the node's address, so only the DHCP
  // permit can let it through.
  auto dhcp6 = fromPort(to(kV6, kResolver, kWifi, "2001:db8::547", 547), 546);
  expectTable({
      {"browser to the internet", to(kV4, kBrowser, kWifi, "93.184.216.34", 443, 6), B, "hold: block"},
      {"browser to the node", to(kV4, kBrowser, kWifi, "203.0.113.7", 443, 6), P, "hold: node"},
      {"browser to the node's neighbour", to(kV4, kBrowser, kWifi, "203.0.113.8", 443, 6), B, "hold: block"},
      {"runner anywhere", to(kV4, kRunner, kWifi, "93.184.216.34", 443, 6), P, "hold: runner"},
      {"loopback", overLoopback(to(kV4, kBrowser, kWifi, "127.0.0.1", 8080, 6)), P, "hold: loopback"},
      {"local network", to(kV4, kBrowser, kWifi, "10.1.2.3", 445, 6), P, "hold: local network"},
      {"multicast", to(kV4, kBrowser, kWifi, "239.255.255.250", 1900), P, "hold: local network"},
      {"limited broadcast", to(kV4, kBrowser, kWifi, "255.255.255.255", 9), P, "hold: local network"},
      {"outside 172.16/12", to(kV4, kBrowser, kWifi, "172.32.0.1", 443, 6), B, "hold: block"},
      {"system resolver over UDP", to(kV4, kResolver, kWifi, "8.8.8.8", 53), P, "hold: resolver"},
      {"system resolver over TCP", to(kV4, kResolver, kWifi, "8.8.8.8", 53, 6), P, "hold: resolver"},
      {"system resolver over another protocol", to(kV4, kResolver, kWifi, "8.8.8.8", 53, 132), B, "hold: block"},
      {"browser's own DNS", to(kV4, kBrowser, kWifi, "8.8.8.8", 53), B, "hold: block"},
      {"DHCP", dhcp, P, "hold: dhcp"},
      {"DHCP ports over TCP", dhcpTcp, B, "hold: block"},
      {"DHCPv6", dhcp6, P, "hold: dhcp"},
      {"IPv6 to the internet", to(kV6, kBrowser, kWifi, "2001:db8:1::1", 443, 6), B, "hold: block"},
      {"IPv6 to the node", to(kV6, kBrowser, kWifi, "2001:db8::7", 443, 6), P, "hold: node"},
      {"IPv6 link-local", to(kV6, kBrowser, kWifi, "fe80::1", 445, 6), P, "hold: local network"},
      {"IPv6 unique local", to(kV6, kBrowser, kWifi, "fd12::1", 445, 6), P, "hold: local network"},
      {"accept from the internet", to(kInV4, kBrowser, kWifi, "198.51.100.9", 443, 6), B, "hold: block"},
      {"accept from the local network", to(kInV4, kBrowser, kWifi, "192.168.1.20", 443, 6), P, "hold: local network"},
      {"DHCP ports inbound: permitted outbound only", fromPort(to(kInV4, kResolver, kWifi, "198.51.100.1", 67), 68),
       B, "hold: block"},
      {"IPv6 accept from the internet", to(kInV6, kBrowser, kWifi, "2001:db8:1::1", 443, 6), B, "hold: block"},
  });
}

TEST_F(WfpEvaluatorTest, HighestWeightWinsAcrossSessions) {
  // The tunnel's DNS limit (weights 15 and 14) and a hold (12 and 1) at once.
  install(*bridge, dnsLimit(), false);
  // Installed second, so its handle is engines[1] below.
  install(*window, hold(), true);
  expectTable({
      {"runner's DNS around the tunnel: the limit's block outweighs the hold's permit",
       to(kV4, kRunner, kWifi, "8.8.8.8", 53), B, "dns: block"},
      {"runner to the home router", to(kV4, kRunner, kWifi, "192.168.1.1", 53), P, "dns: local resolver"},
      {"system resolver around the tunnel", to(kV4, kResolver, kWifi, "8.8.8.8", 53), B, "dns: block"},
      {"system resolver through the tunnel", to(kV4, kResolver, kTunnel, "8.8.8.8", 53), P, "dns: tunnel"},
      {"runner's HTTPS: only the hold speaks", to(kV4, kRunner, kWifi, "93.184.216.34", 443, 6), P, "hold: runner"},
      {"browser's HTTPS", to(kV4, kBrowser, kWifi, "93.184.216.34", 443, 6), B, "hold: block"},
  });

  // Closing the hold's session takes its filters; the limit stays.
  ASSERT_EQ(window->closeEngine(engines[1]), 0u);
  expectTable({
      {"browser's HTTPS", to(kV4, kBrowser, kWifi, "93.184.216.34", 443, 6), P, ""},
      {"runner's DNS around the tunnel", to(kV4, kRunner, kWifi, "8.8.8.8", 53), B, "dns: block"},
  });
  // The end of the bridge's process takes the limit too.
  bridge.reset();
  // Destroying the port closed its session, and the hold was already gone, so even DNS around the
  // tunnel gets the default permit.
  expectTable({{"runner's DNS around the tunnel", to(kV4, kRunner, kWifi, "8.8.8.8", 53), P, ""}});
}

// Puts one permit against one block, each in a session of its own, with different and equal
// weights.
TEST_F(WfpEvaluatorTest, WeightsDecideAndBlockWinsATie) {
  const auto web = to(kV4, kBrowser, kWifi, "93.184.216.34", 443, 6);
  struct WeightCase {
    std::uint8_t permitWeight;
    std::uint8_t blockWeight;
    WfpAction action;
    const char* decidedBy;
  };
  for (const auto& c : std::vector<WeightCase>{{15, 14, P, "permit"}, {14, 15, B, "block"},
                                               {7, 7, B, "block"}, {0, 0, B, "block"}, {1, 0, P, "permit"}}) {
    // A new host for each pair keeps the filters of earlier pairs out of the verdict.
    sim::SimHost world(clock);
    auto port = makeSimWfpPort(world);
    WfpEngine first;
    WfpEngine second;
    ASSERT_EQ(port->openEngine({.dynamic = true}, first), 0u);
    ASSERT_EQ(port->openEngine({.dynamic = true}, second), 0u);
    ASSERT_EQ(port->addFilter(first, filter("permit", kV4, P, c.permitWeight, {remotePort(443)})), 0u);
    // The block has no condition while the permit names a port. At 7 and 7 the block still wins,
    // so a more specific filter gains nothing by it.
    ASSERT_EQ(port->addFilter(second, filter("block", kV4, B, c.blockWeight, {})), 0u);
    const auto verdict = world.facet<sim::SimWfp>().evaluate(web);
    // The weights are cast to int because an 8-bit value would be streamed as a character.
    EXPECT_EQ(verdict.action, c.action) << int(c.permitWeight) << " vs " << int(c.blockWeight);
    EXPECT_EQ(verdict.filterName, c.decidedBy) << int(c.permitWeight) << " vs " << int(c.blockWeight);
  }
}

TEST(WfpFilterMatchTest, ConditionsOnOneFieldAreAlternativesAndFieldsMustAllHold) {
  // Port 853 meets the second port condition, which is enough for that field. The protocol is a
  // field of its own, so changing it to 17 makes the filter fail although the port still matches.
  const auto f = filter("f", kV4, B, 1, {remotePort(53), remotePort(853), protocol(6)});
  auto c = to(kV4, kBrowser, kWifi, "8.8.8.8", 853, 6);
  EXPECT_TRUE(wfpFilterMatches(f, c));
  c.ipProtocol = 17;
  EXPECT_FALSE(wfpFilterMatches(f, c));
  c = to(kV6, kBrowser, kWifi, "2001:db8::1", 853, 6);
  EXPECT_FALSE(wfpFilterMatches(f, c)) << "another layer";
  // The application id follows the path as Windows compares paths.
  const auto byApp = filter("a", kV4, B, 1, {app(kRunner)});
  // The path differs from the runner's in letter case and in the direction of its slashes, yet
  // must give the same id.
  EXPECT_TRUE(wfpFilterMatches(byApp, to(kV4, "c:/program files/korvelvpn/KORVEL_VPN.EXE", kWifi, "1.1.1.1", 1)));
  EXPECT_FALSE(wfpFilterMatches(byApp, to(kV4, "", kWifi, "1.1.1.1", 1))) << "no application id";
  // A flags condition asks for its bits to be set.
  auto loop = overLoopback(to(kV4, kBrowser, kWifi, "127.0.0.1", 1));
  EXPECT_TRUE(wfpFilterMatches(filter("l", kV4, B, 1, {loopbackFlag()}), loop));
  EXPECT_FALSE(wfpFilterMatches(filter("l", kV4, B, 1, {loopbackFlag()}), to(kV4, kBrowser, kWifi, "127.0.0.1", 1)));
  // A wanted value of 0 asks for no bits, so it holds even for a connection without the loopback
  // flag.
  EXPECT_TRUE(wfpFilterMatches(filter("l", kV4, B, 1, {{WfpField::flags, WfpMatch::flagsAllSet, std::uint32_t{0}}}),
                               to(kV4, kBrowser, kWifi, "127.0.0.1", 1)));
}

}  // namespace
}  // namespace korvel::platform::win
