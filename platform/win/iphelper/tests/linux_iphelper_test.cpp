// The Linux IP helper against the kernel of a network namespace the test made: a TUN
// device (the tunnel's adapter) and a veth pair standing for the physical network.

#include <linux/rtnetlink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "lib/rtnl/connection.h"
#include "lib/rtnl/tests/link_cases.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/iphelper/linux_iphelper.h"
#include "testing/netns/tun_namespace.h"
#include "testing/support/peer.h"

namespace korvel::platform::win {
namespace {

using netstack::IpAddress;

// For literals known to parse: the result is dereferenced without a check.
IpAddress ip(const char* text) { return *IpAddress::parse(text); }

// A link's LUID and row carry the type of the one link-type map, the type the tunnel core
// gives the same link (GRE and SIT links are tunnels, PPP links PPP).
TEST(LinuxIpHelperNames, ALinksLuidCarriesItsInterfaceType) {
  // Needs no namespace or kernel: luidOfLink works from the link record alone, so this runs where
  // the fixture below cannot.
  for (const auto& c : korvel::testing::linkTypeCases()) {
    // The casts compare the two enum values as plain numbers, which also read well in a failure
    // message.
    EXPECT_EQ(static_cast<std::uint32_t>(luidType(luidOfLink(c.link))), static_cast<std::uint32_t>(c.type)) << c.name;
    // The LUID must carry the link's own index, which these cases expect to be 5, since that is
    // how it converts back.
    EXPECT_EQ(luidNetIndex(luidOfLink(c.link)), 5u) << c.name;
  }
}

// The marked route test spells this name out in the text it expects from the ip tool, so the two
// must change together.
constexpr const char* kPhysical = "kvphys0";
// The far end gets no address. It is there because a veth end has no carrier while its peer is
// down.
constexpr const char* kPhysicalPeer = "kvphys1";

// Gives each test a fresh namespace in which the default route leaves by the veth device and the
// TUN has lost its IPv4 default route. Tests act through the port and use the connection or the ip
// tool to do, or to check, things behind the port's back.
class LinuxIpHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = testing::netns::TunNamespace::create();
    if (!made) KORVEL_PEER_UNAVAILABLE(made.error().message());
    tun = std::move(*made);
    auto& ns = tun->ns();
    // The namespace's "physical" network: a veth pair, one end addressed, both up.
    if (auto e = ns.ipBatch({std::string("link add ") + kPhysical + " type veth peer name " + kPhysicalPeer,
                             std::string("link set ") + kPhysical + " up", std::string("link set ") + kPhysicalPeer + " up",
                             std::string("address add 192.168.50.2/24 dev ") + kPhysical})) {
      KORVEL_PEER_UNAVAILABLE(e.message());
    }
    rtnl::Answer<std::unique_ptr<rtnl::Connection>> opened;
    // A netlink socket belongs to the network namespace it was opened in. Opened inside, the
    // connection keeps reaching that namespace when the test later uses it from outside.
    if (auto e = ns.runInside([&opened] { opened = rtnl::Connection::open(); })) KORVEL_PEER_UNAVAILABLE(e.message());
    ASSERT_TRUE(opened.ok()) << opened.status.text;
    connection = std::move(opened.value);
    port = makeLinuxIpHelperPort(connection);

    // luidOfAlias goes through the port, so both lookups must come after it is made. A failed
    // lookup gives 0, which the assertions below catch.
    tunLuid = luidOfAlias(tun->device());
    physLuid = luidOfAlias(kPhysical);
    ASSERT_NE(tunLuid, 0u);
    ASSERT_NE(physLuid, 0u);
    // The harness routes everything into the TUN; start from a machine whose default
    // route leaves through the physical network instead.
    ASSERT_EQ(port->deleteRoute(onLink(tunLuid, "0.0.0.0", 0)), 0u);
    ASSERT_EQ(port->createRoute(route(physLuid, "0.0.0.0", 0, "192.168.50.1", 100)), 0u);
  }

  // Folds every error into 0, so a caller that needs the link must check for it.
  InterfaceLuid luidOfAlias(const std::string& alias) {
    auto found = port->aliasToLuid(alias);
    return found.ok() ? found.value : 0;
  }

  // The index is left at 0, so the LUID alone tells the port which interface is meant.
  static RouteRow route(InterfaceLuid luid, const char* address, std::uint8_t length, const char* nextHop,
                        std::uint32_t metric = 1) {
    return {luid, 0, {ip(address), length}, ip(nextHop), metric, RouteProtocol::netmgmt};
  }
  static RouteRow onLink(InterfaceLuid luid, const char* address, std::uint8_t length, std::uint32_t metric = 1) {
    const auto destination = ip(address);
    return {luid, 0, {destination, length}, IpAddress::any(destination.version()), metric, RouteProtocol::netmgmt};
  }

  // Members are destroyed in reverse order, so the port goes first, then the test's hold on the
  // connection, and the namespace last.
  std::unique_ptr<testing::netns::TunNamespace> tun;
  std::shared_ptr<rtnl::Connection> connection;
  std::unique_ptr<IpHelperPort> port;
  InterfaceLuid tunLuid = 0;
  InterfaceLuid physLuid = 0;
};

TEST_F(LinuxIpHelper, InterfacesByNameIndexAliasAndGuid) {
  const auto table = port->interfaceTable();
  ASSERT_EQ(table.error, 0u);
  // The LUID must be in the table, as the iterator is dereferenced without comparing it with the
  // end.
  auto rowOf = [&](InterfaceLuid luid) {
    return *std::find_if(table.value.begin(), table.value.end(), [luid](const InterfaceRow& r) { return r.luid == luid; });
  };
  const auto loopback = std::find_if(table.value.begin(), table.value.end(),
                                     [](const InterfaceRow& r) { return r.type == InterfaceType::softwareLoopback; });
  ASSERT_NE(loopback, table.value.end());
  EXPECT_EQ(loopback->alias, "lo");
  EXPECT_TRUE(loopback->operUp);
  EXPECT_EQ(luidType(tunLuid), InterfaceType::propVirtual);
  EXPECT_EQ(luidType(physLuid), InterfaceType::ethernet);
  EXPECT_TRUE(rowOf(tunLuid).operUp);
  EXPECT_EQ(rowOf(tunLuid).mtu, 1500u);

  // Index and LUID convert both ways, and the index is the kernel's.
  const auto index = port->luidToIndex(tunLuid);
  ASSERT_EQ(index.error, 0u);
  EXPECT_EQ(index.value, rowOf(tunLuid).index);
  EXPECT_EQ(port->indexToLuid(index.value).value, tunLuid);
  // Asks the ip tool as an independent witness. Its one-line output starts with the index and a
  // colon, and rfind from position 0 matches only at the start. The colon keeps index 1 from
  // matching 12.
  const auto shown = tun->ns().ip({"-o", "link", "show", "dev", tun->device()});
  EXPECT_EQ(shown.output.rfind(std::to_string(index.value) + ":", 0), 0u) << shown.output;

  // An alias with a space, which no Linux device name may hold, names the link too.
  ASSERT_TRUE(connection->setLinkAlias(static_cast<int>(index.value), "KorvelVPN DRAXO").ok());
  EXPECT_EQ(luidOfAlias("KorvelVPN DRAXO"), tunLuid);
  EXPECT_EQ(luidOfAlias(tun->device()), tunLuid);
  // Once set, the alias takes the place of the device name here, while the description goes on
  // showing the device name. The same link can thus be found by both.
  EXPECT_EQ(port->luidToAlias(tunLuid).value, "KorvelVPN DRAXO");
  EXPECT_EQ(port->interfaceEntry(tunLuid).value.description, tun->device());

  const auto guid = port->luidToGuid(tunLuid);
  ASSERT_EQ(guid.error, 0u);
  EXPECT_EQ(port->guidToLuid(guid.value).value, tunLuid);
  // Both links must have GUIDs of their own, or guidToLuid could not tell them apart.
  EXPECT_NE(guid.value, port->luidToGuid(physLuid).value);

  EXPECT_EQ(port->aliasToLuid("no such adapter").error, code(Win32Error::notFound));
  // Index 0 names no link in Linux, and 99999 is far above what a fresh namespace with a few links
  // hands out.
  EXPECT_EQ(port->indexToLuid(0).error, code(Win32Error::notFound));
  EXPECT_EQ(port->indexToLuid(99999).error, code(Win32Error::notFound));
  // A LUID of the right index but another type names nothing.
  EXPECT_EQ(port->luidToIndex(makeLuid(InterfaceType::ethernet, index.value)).error, code(Win32Error::notFound));
}

// The steps build on each other: routes are added over the physical default, looked up, listed,
// and then removed one by one until nothing is left.
TEST_F(LinuxIpHelper, SplitDefaultRoutesThroughTheTunWinAndAHostRouteKeepsTheServerOutside) {
  // The starting point: before the split routes exist, this address leaves by the physical link.
  // Without this check the later results would not show a change.
  ASSERT_EQ(port->bestInterface(ip("1.1.1.1")).value, port->luidToIndex(physLuid).value);

  // A /32 is longer than any other IPv4 prefix, so the server stays reachable outside the tunnel
  // whatever is routed into the TUN.
  ASSERT_EQ(port->createRoute(route(physLuid, "198.51.100.7", 32, "192.168.50.1")), 0u);
  // The two /1 routes together cover every IPv4 address, and being longer than the /0 default they
  // win without it being touched. An address whose first byte is below 128 takes this half.
  ASSERT_EQ(port->createRoute(onLink(tunLuid, "0.0.0.0", 1)), 0u);
  ASSERT_EQ(port->createRoute(onLink(tunLuid, "128.0.0.0", 1)), 0u);
  EXPECT_EQ(port->createRoute(onLink(tunLuid, "0.0.0.0", 1)), code(Win32Error::objectAlreadyExists));
  // The same half on another interface is a route of its own.
  ASSERT_EQ(port->createRoute(onLink(physLuid, "128.0.0.0", 1, 50)), 0u);
  // A route that differs only in its metric, or one another tool made, is the same route.
  EXPECT_EQ(port->createRoute(route(physLuid, "0.0.0.0", 0, "192.168.50.1", 0)), code(Win32Error::objectAlreadyExists));
  rtnl::Route other{.destination = ip("10.9.0.0"),
                    .prefixLength = 16,
                    .gateway = ip("192.168.50.1"),
                    .outputIndex = static_cast<int>(port->luidToIndex(physLuid).value),
                    .protocol = RTPROT_BOOT};
  ASSERT_TRUE(connection->addRoute(other).ok());
  EXPECT_EQ(port->createRoute(route(physLuid, "10.9.0.0", 16, "192.168.50.1")), code(Win32Error::objectAlreadyExists));

  struct Expect {
    const char* destination;
    InterfaceLuid luid;
    const char* prefix;
    std::uint8_t length;
    const char* nextHop;
  };
  const Expect expected[] = {
      {"1.1.1.1", tunLuid, "0.0.0.0", 1, "0.0.0.0"},
      {"203.0.113.9", tunLuid, "128.0.0.0", 1, "0.0.0.0"},  // metric 1 beats 50
      {"198.51.100.7", physLuid, "198.51.100.7", 32, "192.168.50.1"},
      {"192.168.50.77", physLuid, "192.168.50.0", 24, "0.0.0.0"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.destination);
    const auto best = port->bestRoute(ip(e.destination));
    ASSERT_EQ(best.error, 0u);
    EXPECT_EQ(best.value.route.luid, e.luid);
    EXPECT_EQ(best.value.route.destination, (IpPrefix{ip(e.prefix), e.length}));
    EXPECT_EQ(best.value.route.nextHop, ip(e.nextHop));
    // Both calls must agree, since one reports the whole route and the other only its interface.
    EXPECT_EQ(port->bestInterface(ip(e.destination)).value, port->luidToIndex(e.luid).value);
  }
  // The source follows the interface chosen: the TUN's address from the harness for the tunnel,
  // the veth address from SetUp for the host route.
  EXPECT_EQ(port->bestRoute(ip("1.1.1.1")).value.source, ip("10.77.0.2"));
  EXPECT_EQ(port->bestRoute(ip("198.51.100.7")).value.source, ip("192.168.50.2"));

  // The table shows every route made, with its interface, next hop and metric.
  const auto table = port->routeTable(IpFamily::ipv4);
  ASSERT_EQ(table.error, 0u);
  // Compares the metric too, which route identity leaves out, so a route stored with another
  // metric is not taken for the one wanted. The index must also be that of the row's LUID.
  auto has = [&](const RouteRow& wanted) {
    return std::any_of(table.value.begin(), table.value.end(), [&](const RouteRow& r) {
      return r.luid == wanted.luid && r.destination == wanted.destination && r.nextHop == wanted.nextHop &&
             r.metric == wanted.metric && r.index == port->luidToIndex(wanted.luid).value;
    });
  };
  EXPECT_TRUE(has(onLink(tunLuid, "0.0.0.0", 1)));
  EXPECT_TRUE(has(onLink(tunLuid, "128.0.0.0", 1)));
  EXPECT_TRUE(has(onLink(physLuid, "128.0.0.0", 1, 50)));
  EXPECT_TRUE(has(route(physLuid, "198.51.100.7", 32, "192.168.50.1")));
  EXPECT_TRUE(has(route(physLuid, "0.0.0.0", 0, "192.168.50.1", 100)));

  // Deleting takes exactly the route named: the other interface's half stays.
  EXPECT_EQ(port->deleteRoute(onLink(tunLuid, "128.0.0.0", 1)), 0u);
  // The repeat must fail. If it fell through to the same prefix on the physical link, it would
  // return 0 and remove the wrong route.
  EXPECT_EQ(port->deleteRoute(onLink(tunLuid, "128.0.0.0", 1)), code(Win32Error::notFound));
  // With the TUN's half gone, the metric 50 route that lost before now carries the address.
  EXPECT_EQ(port->bestRoute(ip("203.0.113.9")).value.route.luid, physLuid);
  // The row says metric 1 although the route was made with 50: the metric does not take part in
  // naming the route to delete.
  EXPECT_EQ(port->deleteRoute(onLink(physLuid, "128.0.0.0", 1)), 0u);
  EXPECT_EQ(port->deleteRoute(onLink(tunLuid, "0.0.0.0", 1)), 0u);
  // Length 0 shows that the lookup is back on the default route, which was there all along beneath
  // the halves.
  EXPECT_EQ(port->bestRoute(ip("1.1.1.1")).value.route.destination.length, 0);

  // With no default route left there is no route at all.
  EXPECT_EQ(port->deleteRoute(route(physLuid, "0.0.0.0", 0, "192.168.50.1")), 0u);
  EXPECT_EQ(port->bestRoute(ip("1.1.1.1")).error, code(Win32Error::networkUnreachable));
  EXPECT_EQ(port->bestInterface(ip("1.1.1.1")).error, code(Win32Error::networkUnreachable));
}

// A marked route takes the sockets of one mark past the split default routes that send
// everything else into the TUN, and goes whole with its rule.
TEST_F(LinuxIpHelper, AMarkedRouteTakesOnlyThatMarksSocketsPastTheTunAndGoesWhole) {
  // The same value is passed to the ip tool as the text 0x4b560001, so the two must be kept in
  // step.
  constexpr std::uint32_t kMark = 0x4B560001;
  ASSERT_EQ(port->createRoute(onLink(tunLuid, "0.0.0.0", 1)), 0u);
  ASSERT_EQ(port->createRoute(onLink(tunLuid, "128.0.0.0", 1)), 0u);
  // Asks the kernel itself, which applies its policy rules to the mark. A null mark leaves the
  // argument out and so stands for an ordinary socket.
  const auto leavesBy = [&](const char* mark) {
    std::vector<std::string> args{"-4", "route", "get", "203.0.113.9"};
    if (mark != nullptr) args.insert(args.end(), {"mark", mark});
    return tun->ns().ip(args).output;
  };
  const std::string throughTun = "dev " + tun->device();
  // Before the marked route exists, the mark makes no difference, so the change seen below is that
  // route's doing.
  ASSERT_NE(leavesBy("0x4b560001").find(throughTun), std::string::npos);

  ASSERT_EQ(port->createMarkedRoute(kMark, route(physLuid, "0.0.0.0", 0, "192.168.50.1", 0)), 0u);
  EXPECT_NE(leavesBy("0x4b560001").find("via 192.168.50.1 dev kvphys0"), std::string::npos)
      << leavesBy("0x4b560001");
  // Tries no mark, a mark that differs only in its lowest bits, and a small unrelated one, so a
  // rule matching just part of the mark would show. The cast gives the braced list a single
  // element type.
  for (const char* other : {static_cast<const char*>(nullptr), "0x4b560002", "0x1"}) {
    EXPECT_NE(leavesBy(other).find(throughTun), std::string::npos) << (other ? other : "no mark");
  }
  EXPECT_EQ(port->bestRoute(ip("203.0.113.9")).value.route.luid, tunLuid) << "a lookup carries no mark";
  // The machine's own addresses stay local for the mark too.
  EXPECT_NE(tun->ns().ip({"-4", "route", "get", "192.168.50.2", "mark", "0x4b560001"}).output.find("local"),
            std::string::npos);

  // Made again, the route is replaced rather than doubled.
  ASSERT_EQ(port->createMarkedRoute(kMark, route(physLuid, "0.0.0.0", 0, "192.168.50.9", 0)), 0u);
  // The new gateway is on-link by the same /24, so only the next hop changes.
  EXPECT_NE(leavesBy("0x4b560001").find("via 192.168.50.9 dev kvphys0"), std::string::npos);
  // Lookups alone would not show a leftover, because the kernel could use one entry and hide the
  // other. The routes and the rules are therefore both counted.
  const auto table = connection->routes(netstack::IpVersion::v4, kMark);
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table.value.size(), 1u);
  const auto rules = connection->rules(netstack::IpVersion::v4);
  ASSERT_TRUE(rules.ok());
  EXPECT_EQ(std::count_if(rules.value.begin(), rules.value.end(), [](const rtnl::Rule& r) { return r.mark == kMark; }),
            1);

  EXPECT_EQ(port->deleteMarkedRoute(kMark, IpFamily::ipv4), 0u);
  EXPECT_NE(leavesBy("0x4b560001").find(throughTun), std::string::npos);
  // No rule with any mark may remain. This can be asked of the whole namespace because the test
  // uses only one mark.
  EXPECT_EQ(tun->ns().ip({"-4", "rule", "show"}).output.find("fwmark"), std::string::npos);
  EXPECT_TRUE(connection->routes(netstack::IpVersion::v4, kMark).value.empty());
  // The first delete returned 0, so this shows that nothing of the route was left to delete.
  EXPECT_EQ(port->deleteMarkedRoute(kMark, IpFamily::ipv4), code(Win32Error::notFound));
  // LUID 0 names no interface.
  EXPECT_EQ(port->createMarkedRoute(kMark, route(0, "0.0.0.0", 0, "192.168.50.1", 0)), code(Win32Error::fileNotFound));
  // Mark 0 is what a socket carries when none was set, so it cannot single out any sockets.
  EXPECT_EQ(port->createMarkedRoute(0, route(physLuid, "0.0.0.0", 0, "192.168.50.1", 0)),
            code(Win32Error::invalidParameter));
}

// Takes the physical link down and up again, checking the state and the route lookup on both
// sides.
TEST_F(LinuxIpHelper, AnInterfaceTakenDownIsReportedDownAndCarriesNoRoute) {
  const auto index = static_cast<int>(port->luidToIndex(physLuid).value);
  ASSERT_TRUE(connection->setLinkUp(index, false).ok());
  EXPECT_FALSE(port->interfaceEntry(physLuid).value.operUp);
  EXPECT_FALSE(port->ipInterfaceEntry(physLuid, IpFamily::ipv4).value.connected);
  // SetUp took the TUN's default route away, so the physical link had the only route to this
  // address.
  EXPECT_EQ(port->bestRoute(ip("198.51.100.7")).error, code(Win32Error::networkUnreachable));
  ASSERT_TRUE(connection->setLinkUp(index, true).ok());
  // The kernel reports the carrier back after its link watch has run, which a loaded
  // machine may put off for a while.
  bool up = false;
  // Waits at most 100 times 50 ms, about five seconds, and stops as soon as the link is reported
  // up.
  for (int i = 0; i < 100 && !up; ++i) {
    up = port->interfaceEntry(physLuid).value.operUp;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(up);
  // The kernel dropped the routes of the link while it was down; the subnet route comes
  // back with the link, a gateway route does not.
  EXPECT_EQ(port->bestRoute(ip("192.168.50.9")).value.route.luid, physLuid);
}

TEST_F(LinuxIpHelper, MalformedRowsAndGoneInterfacesNeverReachTheKernel) {
  // Three malformed rows: host bits set below the /8, a length beyond 32, and an IPv6 next hop for
  // an IPv4 destination.
  EXPECT_EQ(port->createRoute(onLink(tunLuid, "10.0.0.1", 8)), code(Win32Error::invalidParameter));
  EXPECT_EQ(port->createRoute(onLink(tunLuid, "10.0.0.0", 33)), code(Win32Error::invalidParameter));
  EXPECT_EQ(port->createRoute(route(tunLuid, "10.0.0.0", 8, "::1")), code(Win32Error::invalidParameter));
  // Well formed, but with an index no link has, so the rows below get past the checks on form and
  // fail on the interface.
  const InterfaceLuid gone = makeLuid(InterfaceType::ethernet, 99999);
  EXPECT_EQ(port->createRoute(onLink(gone, "10.0.0.0", 8)), code(Win32Error::fileNotFound));
  EXPECT_EQ(port->deleteRoute(onLink(gone, "10.0.0.0", 8)), code(Win32Error::fileNotFound));
}

// With ::/0 on the loopback device, IPv6 traffic that has no longer match is kept on the machine
// instead of leaving by a network link.
TEST_F(LinuxIpHelper, AnIpv6BlackholeOnLoopback) {
  const auto loopback = luidOfAlias("lo");
  ASSERT_NE(loopback, 0u);
  // The harness also sends IPv6 into the TUN. That default goes first, so the one on loopback has
  // no rival.
  ASSERT_EQ(port->deleteRoute(onLink(tunLuid, "::", 0)), 0u);
  ASSERT_EQ(port->createRoute(onLink(loopback, "::", 0)), 0u);
  EXPECT_EQ(port->createRoute(onLink(loopback, "::", 0)), code(Win32Error::objectAlreadyExists));
  const auto table = port->routeTable(IpFamily::ipv6).value;
  EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const RouteRow& r) {
    return r.luid == loopback && r.destination.length == 0;
  }));
  EXPECT_EQ(port->deleteRoute(onLink(loopback, "::", 0)), 0u);
  // The second delete proves that the first removed the route, and that a missing IPv6 route is
  // reported like a missing IPv4 one.
  EXPECT_EQ(port->deleteRoute(onLink(loopback, "::", 0)), code(Win32Error::notFound));
}

TEST_F(LinuxIpHelper, TheAdapterListCarriesTheNameServersItsSourceNames) {
  // A second port over the same connection, this time with a source of name servers. The source is
  // asked by LUID and answers in text, so the port has to parse each entry, and the second one
  // here does not parse.
  std::unique_ptr<IpHelperPort> withDns = makeLinuxIpHelperPort(connection, [this](InterfaceLuid luid) {
    return luid == tunLuid ? std::vector<std::string>{"10.203.0.1", "not-an-address"} : std::vector<std::string>{};
  });
  const auto adapters = withDns->adapterAddresses(IpFamily::ipv4);
  ASSERT_EQ(adapters.error, 0u);
  std::map<InterfaceLuid, std::vector<std::string>> servers;
  for (const AdapterEntry& a : adapters.value) {
    for (const auto& server : a.dnsServers) servers[a.luid].push_back(server.toString());
  }
  // Indexing the map adds an empty list for an interface without servers, so the check on the
  // physical link below holds without an entry.
  EXPECT_EQ(servers[tunLuid], (std::vector<std::string>{"10.203.0.1"})) << "a text that is no address is left out";
  EXPECT_TRUE(servers[physLuid].empty());
  for (const AdapterEntry& a : port->adapterAddresses(IpFamily::ipv4).value) {
    EXPECT_TRUE(a.dnsServers.empty()) << "without a source the list carries none";
  }
}

TEST_F(LinuxIpHelper, AddressesAndInterfaceSettings) {
  // A /32 makes the address its own subnet, so it covers no neighbours on the link.
  const UnicastAddressRow wanted{.luid = tunLuid, .address = ip("10.203.0.2"), .onLinkPrefixLength = 32};
  ASSERT_EQ(port->createUnicastAddress(wanted), 0u);
  // The same address with another prefix length still counts as existing, as the port names an
  // address by interface and address alone.
  EXPECT_EQ(port->createUnicastAddress({.luid = tunLuid, .address = ip("10.203.0.2"), .onLinkPrefixLength = 24}),
            code(Win32Error::objectAlreadyExists));
  const auto table = port->unicastAddressTable(IpFamily::ipv4);
  ASSERT_EQ(table.error, 0u);
  const auto found = std::find_if(table.value.begin(), table.value.end(), [&](const UnicastAddressRow& a) {
    return a.luid == tunLuid && a.address == wanted.address;
  });
  ASSERT_NE(found, table.value.end());
  EXPECT_EQ(found->onLinkPrefixLength, 32);
  // The address must be usable as soon as the call returns, since the test does not wait.
  EXPECT_EQ(found->dadState, DadState::preferred);

  const auto adapters = port->adapterAddresses(IpFamily::ipv4);
  ASSERT_EQ(adapters.error, 0u);
  const auto adapter = std::find_if(adapters.value.begin(), adapters.value.end(),
                                    [&](const AdapterEntry& a) { return a.luid == tunLuid; });
  ASSERT_NE(adapter, adapters.value.end());
  std::vector<std::string> addresses;
  for (const auto& a : adapter->unicastAddresses) addresses.push_back(a.address.toString());
  // The address from the harness comes first and the new one after it. The exact list also shows
  // that no IPv6 address slips into an IPv4 query.
  EXPECT_EQ(addresses, (std::vector<std::string>{"10.77.0.2", "10.203.0.2"}));

  EXPECT_EQ(port->deleteUnicastAddress(wanted), 0u);
  EXPECT_EQ(port->deleteUnicastAddress(wanted), code(Win32Error::notFound));

  // Reads the row, changes three fields and writes it back, so the LUID, family and other settings
  // go back as they were read.
  auto entry = port->ipInterfaceEntry(tunLuid, IpFamily::ipv4);
  ASSERT_EQ(entry.error, 0u);
  entry.value.mtu = 1380;
  // The metric is meant as a fixed one, so the automatic flag is cleared along with setting it.
  entry.value.useAutomaticMetric = false;
  entry.value.metric = 1;
  ASSERT_EQ(port->setIpInterfaceEntry(entry.value), 0u);
  // The MTU is the link's own, so a change made through the family's settings must show in the
  // interface row too.
  EXPECT_EQ(port->interfaceEntry(tunLuid).value.mtu, 1380u);
  const auto again = port->ipInterfaceEntry(tunLuid, IpFamily::ipv4).value;
  EXPECT_EQ(again.mtu, 1380u);
  // The metric can only be read back through this call, as the interface row checked above has no
  // part in it.
  EXPECT_EQ(again.metric, 1u);
  EXPECT_FALSE(again.useAutomaticMetric);
}

}  // namespace
}  // namespace korvel::platform::win
