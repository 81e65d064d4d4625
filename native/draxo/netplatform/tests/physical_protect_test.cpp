/*
 * Drives physicalProtect against a simulated platform and a virtual clock, checking which
 * interface sockets are bound to, how often routes and adapters are read, and how DNS servers and
 * suffixes are put together. The fixture begins with a virtual adapter holding the best default
 * route and an Ethernet interface beside it. A test adjusts the simulator, calls make(), and
 * compares both the answers and the simulator's counters. Order matters: creation already reads
 * the routes, so a route change made after make() shows only once the clock has moved on a second.
 */
#include "native/draxo/netplatform/physical_protect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "native/draxo/netplatform/sim_net_platform.h"

namespace korvel::core::netplatform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint32_t kAdapterIndex = 20;
// The type sits from bit 48 up and the index from bit 24, as in a Windows NET_LUID: index 20
// contributes 0x14000000. It must equal luid(ifTypePropVirtual, 20), which the fixture's tunnel
// rows carry, or the tunnel would not be recognised.
const std::uint64_t kAdapterLuid = (std::uint64_t{ifTypePropVirtual} << 48) | (std::uint64_t{kAdapterIndex} << 24);

std::uint64_t luid(std::uint32_t type, std::uint32_t index) { return (std::uint64_t{type} << 48) | (std::uint64_t{index} << 24); }

// The parse result is dereferenced unchecked, so pass only valid address literals.
netstack::IpAddress ip(const char* text) { return *netstack::IpAddress::parse(text); }

RouteRow defaultVia(std::uint32_t index, std::uint32_t type, std::uint32_t metric, const char* gateway = "192.168.1.1") {
  return {.interfaceLuid = luid(type, index), .interfaceIndex = index, .prefixLength = 0, .metric = metric,
          .nextHop = ip(gateway)};
}

// This metric belongs to the interface and is separate from the route metric in defaultVia(): the
// fixture's interface 7 has 10 here and 25 there.
InterfaceFacts facts(std::uint32_t index, std::uint32_t type, std::uint32_t metric = 10, bool connected = true) {
  return {.luid = luid(type, index), .metric = metric, .connected = connected, .type = type};
}

const std::string kParams = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
const std::string kPolicy = "SOFTWARE\\Policies\\Microsoft\\Windows NT\\DNSClient";

// The number of values decides the address family: four bytes make an IPv4 address, sixteen an
// IPv6 one.
std::vector<std::byte> raw(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

class PhysicalProtectTest : public ::testing::Test {
 protected:
  // The members are declared further down, but their initializers run before this body, so sim is
  // usable here.
  PhysicalProtectTest() {
    // The tunnel's own default route, best by metric, and the Ethernet one beside it.
    sim->setInterface(kAdapterIndex, facts(kAdapterIndex, ifTypePropVirtual, 0));
    sim->setInterface(7, facts(7, ifTypeEthernet, 10));
    sim->setRoutes({defaultVia(kAdapterIndex, ifTypePropVirtual, 0, "10.203.0.1"), defaultVia(7, ifTypeEthernet, 25)});
  }

  // Called by the tests rather than the fixture, because construction reads the routes: the
  // simulator has to be set up first. It passes whatever sim points to at that moment.
  std::unique_ptr<physicalProtect> make() { return std::make_unique<physicalProtect>(sim, clock, kAdapterLuid); }

  // Tests move time with advance(), so the one-second limits can be checked to the millisecond.
  time::VirtualClock clock;
  std::shared_ptr<SimNetPlatform> sim = std::make_shared<SimNetPlatform>();
};

// The tunnel wins on both metrics (0 and 0 against 10 and 25), so a choice by metric alone would
// bind to 20 here.
TEST_F(PhysicalProtectTest, BindsToThePhysicalInterfaceNotTheAdapter) {
  auto protect = make();
  EXPECT_TRUE(protect->LocalNetworkUp());
  EXPECT_TRUE(protect->Protect(42));
  ASSERT_EQ(sim->bindings().size(), 1u);
  EXPECT_EQ(sim->bindings()[0].fd, 42);
  EXPECT_EQ(sim->bindings()[0].index, 7u);
}

TEST_F(PhysicalProtectTest, NoDefaultRouteEverSeenLeavesSocketsAlone) {
  sim->setRoutes({});
  auto protect = make();
  EXPECT_FALSE(protect->LocalNetworkUp());
  // Having no interface to bind to is not a failure: Protect() succeeds and leaves the socket
  // unbound.
  EXPECT_TRUE(protect->Protect(42));
  EXPECT_TRUE(sim->bindings().empty());
}

// The runner's filters know the core's own sockets by their mark, also while no physical
// interface is known (the socket then follows the system's routes).
TEST_F(PhysicalProtectTest, EveryProtectedSocketIsMarkedAsTheProgramsOwn) {
  EXPECT_TRUE(make()->Protect(42));
  EXPECT_EQ(sim->markedSockets(), std::vector<int>{42});
  // The fresh simulator also starts with empty records, which is why only 43 is expected below.
  sim = std::make_shared<SimNetPlatform>();  // no default route ever seen
  EXPECT_TRUE(make()->Protect(43));
  EXPECT_TRUE(sim->bindings().empty());
  EXPECT_EQ(sim->markedSockets(), std::vector<int>{43});
}

TEST_F(PhysicalProtectTest, AFailedBindingIsReportedAsAFailure) {
  sim->failBindings(runtime::Error::make(runtime::ErrorKind::other, "no such device"));
  auto protect = make();
  EXPECT_FALSE(protect->Protect(42));
  // The returned error tests true when binding failed. The text is searched rather than compared,
  // so context may be added around the platform's message.
  const auto error = protect->bindPhysical(42);
  ASSERT_TRUE(error);
  EXPECT_NE(error.message().find("no such device"), std::string::npos) << error.message();
}

TEST_F(PhysicalProtectTest, ReadsTheRoutingTableAtMostOnceASecond) {
  auto protect = make();  // reads once at creation
  EXPECT_EQ(sim->routeReads(), 1);
  EXPECT_TRUE(protect->Protect(1));
  // At 999 ms the result read at creation is still used; the further millisecond below reaches
  // exactly 1000 ms and forces the second read.
  clock.advance(milliseconds(999));
  EXPECT_TRUE(protect->Protect(2));
  EXPECT_EQ(sim->routeReads(), 1);
  clock.advance(milliseconds(1));
  EXPECT_TRUE(protect->Protect(3));
  EXPECT_EQ(sim->routeReads(), 2);
}

TEST_F(PhysicalProtectTest, KeepsTheLastPhysicalInterfaceWhenTheNetworkDisappears) {
  auto protect = make();
  // Only the tunnel's route remains, so the next read finds no physical candidate.
  sim->setRoutes({defaultVia(kAdapterIndex, ifTypePropVirtual, 0, "10.203.0.1")});
  clock.advance(milliseconds(500));
  EXPECT_EQ(protect->physicalIndex().index, 7u);  // still the memo
  clock.advance(seconds(1));
  const auto kept = protect->physicalIndex();  // read again: none, the last one stays
  // The second read proves that 7 was kept after looking at the new table, not merely served from
  // the memo.
  EXPECT_EQ(sim->routeReads(), 2);
  EXPECT_TRUE(kept.ok);
  EXPECT_EQ(kept.index, 7u);
  EXPECT_TRUE(protect->LocalNetworkUp());
  // A new physical network is taken up at the next read.
  sim->setInterface(9, facts(9, ifTypeEthernet));
  sim->setRoutes({defaultVia(9, ifTypeEthernet, 50)});
  // The last read was at 1500 ms, so a full further second is needed before interface 9 can be
  // seen.
  clock.advance(seconds(1));
  EXPECT_EQ(protect->physicalIndex().index, 9u);
}

TEST_F(PhysicalProtectTest, DefaultRoutesDropLoopbackAndUnreadableInterfaces) {
  sim->setInterface(1, facts(1, ifTypeLoopback, 0));
  // One of the four rows survives: loopback is dropped, 3 is unreadable, and the first row for 7
  // has prefix length 24, so it is no default route.
  sim->setRoutes({defaultVia(1, ifTypeLoopback, 0), defaultVia(3, ifTypeEthernet, 0),  // 3 has no facts
                  {.interfaceLuid = luid(ifTypeEthernet, 7), .interfaceIndex = 7, .prefixLength = 24, .metric = 0},
                  defaultVia(7, ifTypeEthernet, 25, "0.0.0.0")});
  auto protect = make();
  const auto routes = protect->defaultRoutes();
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].InterfaceIndex, 7u);
  EXPECT_FALSE(routes[0].HasGateway);
  // The value 25 shows which row for interface 7 was kept; the /24 row has metric 0.
  EXPECT_EQ(routes[0].RouteMetric, 25u);
  EXPECT_EQ(routes[0].IfaceMetric, 10u);
  EXPECT_TRUE(routes[0].Connected);
  EXPECT_FALSE(routes[0].IsTunnel);
}

TEST_F(PhysicalProtectTest, AnInterfaceOfUnknownTypeIsNotATunnel) {
  // Without a gateway a tunnel would never be chosen; an unreadable type is no tunnel.
  InterfaceFacts unknown = facts(5, ifTypeTunnel);
  // The LUID still encodes ifTypeTunnel, so the verdict has to come from the type in the facts and
  // not from the LUID.
  unknown.type.reset();
  sim->setInterface(5, unknown);
  sim->setInterface(6, facts(6, ifTypeTunnel));
  // Neither route has a gateway and 6 has the better metric (1 against 90), so 5 can win only by
  // not counting as a tunnel.
  sim->setRoutes({defaultVia(5, ifTypeTunnel, 90, "0.0.0.0"), defaultVia(6, ifTypeTunnel, 1, "0.0.0.0")});
  auto protect = make();
  EXPECT_EQ(protect->physicalIndex().index, 5u);
  // The routes keep the table's order, not metric order: element 0 is interface 5.
  EXPECT_FALSE(protect->defaultRoutes()[0].IsTunnel);
  EXPECT_TRUE(protect->defaultRoutes()[1].IsTunnel);
}

TEST_F(PhysicalProtectTest, AFailedRouteReadCountsAsNoRoutes) {
  // Set before make(), so there is no earlier interface to fall back on; after a good read the
  // last one would be kept.
  sim->failRoutes(runtime::Error::make(runtime::ErrorKind::other, "table unreadable"));
  auto protect = make();
  EXPECT_TRUE(protect->defaultRoutes().empty());
  EXPECT_FALSE(protect->LocalNetworkUp());
}

TEST_F(PhysicalProtectTest, RouteLeavesPhysical) {
  sim->setInterface(8, facts(8, ifTypeEthernet));
  sim->setInterface(1, facts(1, ifTypeLoopback));
  sim->setInterface(30, facts(30, ifTypeTunnel));
  sim->setInterface(31, facts(31, ifTypeEthernet, 10, false));
  sim->setBestInterface(ip("198.51.100.1"), 7);     // the chosen physical interface
  sim->setBestInterface(ip("192.168.50.1"), 8);     // another LAN
  sim->setBestInterface(ip("203.0.113.1"), kAdapterIndex);
  sim->setBestInterface(ip("127.0.0.1"), 1);
  sim->setBestInterface(ip("100.64.0.1"), 30);
  sim->setBestInterface(ip("192.0.2.1"), 31);
  sim->setBestInterface(ip("192.0.2.2"), 99);       // an interface that cannot be read
  auto protect = make();
  EXPECT_TRUE(protect->routeLeavesPhysical(ip("198.51.100.1")));
  // Interface 8 is not the chosen one, yet it counts: any connected physical interface will do,
  // not just the one physicalIndex() returns.
  EXPECT_TRUE(protect->routeLeavesPhysical(ip("192.168.50.1")));
  EXPECT_FALSE(protect->routeLeavesPhysical(ip("203.0.113.1")));
  EXPECT_FALSE(protect->routeLeavesPhysical(ip("127.0.0.1")));
  EXPECT_FALSE(protect->routeLeavesPhysical(ip("100.64.0.1")));
  EXPECT_FALSE(protect->routeLeavesPhysical(ip("192.0.2.1")));
  EXPECT_FALSE(protect->routeLeavesPhysical(ip("192.0.2.2")));
  EXPECT_FALSE(protect->routeLeavesPhysical(ip("192.0.2.3")));  // no route at all
}

// The physical network's DNS settings.

TEST_F(PhysicalProtectTest, NoPhysicalInterfaceGivesEmptyDnsWithoutReadingAdapters) {
  sim->setRoutes({});
  auto protect = make();
  EXPECT_EQ(protect->LocalDNSServers(), "");
  EXPECT_EQ(protect->LocalDNSSuffixes(), "");
  // Without an interface index there is nothing to match an adapter against, so the list is not
  // even fetched.
  EXPECT_EQ(sim->adapterReads(), 0);
}

TEST_F(PhysicalProtectTest, ComposesAdapterAndSystemSuffixes) {
  sim->setAdapters({{.index = 7,
                     .luid = luid(ifTypeEthernet, 7),
                     .dnsServers = {raw({192, 168, 1, 1}), raw({192, 168, 1, 2})},
                     .dnsSuffix = "home.test",
                     .searchList = {"corp.test", ""}}});
  // Mixes a comma with a blank, a bare comma's worth of text and a semicolon, so that splitting
  // and trimming are both tested.
  sim->setRegistryString(kParams, "SearchList", "a.test, b.test;c.test");
  sim->setRegistryString(kPolicy, "Domain", "corp.test");
  auto protect = make();
  EXPECT_EQ(protect->LocalDNSServers(), "192.168.1.1,192.168.1.2");
  // The order is adapter suffix, adapter search list without its empty entry, system search list,
  // then policy domain. corp.test appears twice because duplicates are kept.
  EXPECT_EQ(protect->LocalDNSSuffixes(), "home.test,corp.test,a.test,b.test,c.test,corp.test");
  // Both answers come from one load: one adapter-list read, six registry reads.
  EXPECT_EQ(sim->adapterReads(), 1);
  EXPECT_EQ(sim->registryReads(), 6);
  // The DNS answers expire after a second too, so the next call loads the adapters again.
  clock.advance(seconds(1));
  protect->LocalDNSServers();
  EXPECT_EQ(sim->adapterReads(), 2);
}

TEST_F(PhysicalProtectTest, Ipv6OnlyServersAndDuplicates) {
  sim->setAdapters({{.index = 7,
                     .luid = luid(ifTypeEthernet, 7),
                     .dnsServers = {raw({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
                     .dnsSuffix = "home.test"}});
  auto protect = make();
  // An IPv6 server is left out of the server list, but the adapter's suffix is still reported.
  EXPECT_EQ(protect->LocalDNSServers(), "");
  EXPECT_EQ(protect->LocalDNSSuffixes(), "home.test");

  // The empty address is skipped while the repeated one stays. With no LUID given, the adapter is
  // still matched by its index.
  sim->setAdapters({{.index = 7, .dnsServers = {raw({192, 168, 1, 1}), {}, raw({192, 168, 1, 1})}}});
  clock.advance(seconds(1));
  EXPECT_EQ(protect->LocalDNSServers(), "192.168.1.1,192.168.1.1");
}

TEST_F(PhysicalProtectTest, TakesTheFirstMatchingAdapterThatIsNotTheTunnel) {
  // The first entry has the wrong index and the second has index 7 but the tunnel's LUID. The
  // third is the answer, and the fourth shows that the servers of several matches are not merged.
  sim->setAdapters({{.index = 3, .dnsServers = {raw({10, 0, 0, 3})}},
                    {.index = 7, .luid = kAdapterLuid, .dnsServers = {raw({10, 0, 0, 99})}},
                    {.index = 7, .luid = luid(ifTypeEthernet, 7), .dnsServers = {raw({10, 0, 0, 7})}},
                    {.index = 7, .luid = luid(ifTypeEthernet, 7), .dnsServers = {raw({10, 0, 0, 8})}}});
  auto protect = make();
  EXPECT_EQ(protect->LocalDNSServers(), "10.0.0.7");
  EXPECT_TRUE(protect->adapterDNS(42, 0).servers.empty());
}

TEST_F(PhysicalProtectTest, AnUnreadableAdapterListStillGivesSystemSuffixes) {
  // The failure costs only the adapter's part of the answer; the registry is still consulted.
  sim->failAdapters(runtime::Error::make(runtime::ErrorKind::other, "buffer keeps growing"));
  sim->setRegistryString(kPolicy, "SearchList", "x.test");
  auto protect = make();
  EXPECT_EQ(protect->LocalDNSServers(), "");
  EXPECT_EQ(protect->LocalDNSSuffixes(), "x.test");
}

TEST_F(PhysicalProtectTest, ConcurrentCallersShareReadsAndNeverDeadlock) {
  sim->setAdapters({{.index = 7, .luid = luid(ifTypeEthernet, 7), .dnsServers = {raw({192, 168, 1, 1})}}});
  auto protect = make();
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop variable changes while the threads run.
    callers.emplace_back([&, i] {
      while (!stop.load()) {
        // Even callers ask for DNS and odd ones protect sockets, so both cached results are
        // refreshed under contention.
        if (i % 2 == 0) {
          EXPECT_EQ(protect->LocalDNSServers(), "192.168.1.1");
        } else {
          EXPECT_TRUE(protect->Protect(i));
        }
      }
    });
  }
  // The short real sleep gives the callers a chance to run within each virtual second.
  for (int second = 0; second < 20; ++second) {
    std::this_thread::sleep_for(milliseconds(2));
    clock.advance(seconds(1));
  }
  stop = true;
  // Joining first makes the counters final before they are compared.
  for (auto& t : callers) t.join();
  // One read per second at most, however many callers (and one at creation).
  EXPECT_LE(sim->routeReads(), 21);
  // The starting second plus 20 advances gives 21. It is an upper bound because a second may pass
  // without any caller reading.
  EXPECT_LE(sim->adapterReads(), 21);
}

}  // namespace
}  // namespace korvel::core::netplatform
