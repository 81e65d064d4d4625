// The simulated machine's tables: result codes of creating and deleting, the routes an
// address brings, interfaces and their conversions, settings, the adapter list, the
// registry's gateway values and scripted failures.

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/registry/registry_port.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {
namespace {

using netstack::IpAddress;

IpAddress ip(const char* text) { return *IpAddress::parse(text); }

class SimIpHelperTest : public ::testing::Test {
 protected:
  SimIpHelperTest() : host(clock), sim(host.facet<SimIpHelper>()), port(makeSimIpHelperPort(host)) {
    eth = sim.addInterface({.alias = "Ethernet", .description = "Intel(R) Ethernet Connection"});
  }

  RouteRow route(InterfaceLuid luid, const char* address, std::uint8_t length, const char* nextHop = "0.0.0.0",
                 std::uint32_t metric = 1) {
    return {luid, 0, {ip(address), length}, ip(nextHop), metric, RouteProtocol::netmgmt};
  }

  time::VirtualClock clock;
  SimHost host;
  SimIpHelper& sim;
  std::unique_ptr<IpHelperPort> port;
  InterfaceLuid eth = 0;
};

TEST_F(SimIpHelperTest, RouteResultCodes) {
  const InterfaceLuid gone = makeLuid(InterfaceType::ethernet, 99);
  struct Case {
    const char* name;
    RouteRow row;
    std::uint32_t create;
  };
  const std::vector<Case> cases = {
      {"a host route", route(eth, "198.51.100.7", 32, "192.168.1.1"), 0},
      {"the same key again, other metric", route(eth, "198.51.100.7", 32, "192.168.1.1", 9),
       code(Win32Error::objectAlreadyExists)},
      {"same destination through another next hop", route(eth, "198.51.100.7", 32, "192.168.1.254"), 0},
      {"host bits beyond the prefix", route(eth, "10.0.0.1", 8), code(Win32Error::invalidParameter)},
      {"a next hop of the other family", route(eth, "10.0.0.0", 8, "::"), code(Win32Error::invalidParameter)},
      {"an IPv4 prefix of 33", route(eth, "10.0.0.0", 33), code(Win32Error::invalidParameter)},
      {"an interface that does not exist", route(gone, "10.0.0.0", 8), code(Win32Error::fileNotFound)},
      {"an on-link IPv6 route", route(eth, "::", 0, "::"), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(port->createRoute(c.row), c.create) << c.name;
  }
  EXPECT_EQ(port->deleteRoute(route(eth, "198.51.100.7", 32, "192.168.1.1")), 0u);
  EXPECT_EQ(port->deleteRoute(route(eth, "198.51.100.7", 32, "192.168.1.1")), code(Win32Error::notFound));
  EXPECT_EQ(port->deleteRoute(route(gone, "198.51.100.7", 32, "192.168.1.1")), code(Win32Error::fileNotFound));
  // The other next hop's route is a route of its own and stays.
  const auto table = port->routeTable(IpFamily::ipv4).value;
  ASSERT_EQ(std::count_if(table.begin(), table.end(), [](const RouteRow& r) { return r.destination.length == 32; }), 1);
  const auto v6 = port->routeTable(IpFamily::ipv6).value;
  EXPECT_TRUE(std::any_of(v6.begin(), v6.end(), [&](const RouteRow& r) { return r.luid == eth && r.destination.length == 0; }));
}

TEST_F(SimIpHelperTest, AnAddressBringsItsSubnetRouteAndTakesItAway) {
  ASSERT_EQ(port->createUnicastAddress({.luid = eth, .address = ip("169.254.10.10"), .onLinkPrefixLength = 16}), 0u);
  ASSERT_EQ(port->createUnicastAddress({.luid = eth, .address = ip("10.203.0.2"), .onLinkPrefixLength = 32}), 0u);
  EXPECT_EQ(port->createUnicastAddress({.luid = eth, .address = ip("10.203.0.2"), .onLinkPrefixLength = 24}),
            code(Win32Error::objectAlreadyExists));
  auto localRoutes = [&] {
    std::vector<std::string> out;
    for (const auto& r : port->routeTable(IpFamily::ipv4).value) {
      if (r.luid == eth && r.protocol == RouteProtocol::local) {
        out.push_back(r.destination.address.toString() + "/" + std::to_string(r.destination.length));
      }
    }
    return out;
  };
  EXPECT_EQ(localRoutes(), (std::vector<std::string>{"169.254.0.0/16", "10.203.0.2/32"}));
  const auto addresses = port->unicastAddressTable(IpFamily::ipv4).value;
  ASSERT_EQ(addresses.size(), 3u);  // loopback's 127.0.0.1 first
  EXPECT_EQ(addresses[2].dadState, DadState::preferred);
  EXPECT_EQ(addresses[2].index, port->luidToIndex(eth).value);

  EXPECT_EQ(port->deleteUnicastAddress({.luid = eth, .address = ip("169.254.10.10")}), 0u);
  EXPECT_EQ(port->deleteUnicastAddress({.luid = eth, .address = ip("169.254.10.10")}), code(Win32Error::notFound));
  EXPECT_EQ(localRoutes(), (std::vector<std::string>{"10.203.0.2/32"}));
}

TEST_F(SimIpHelperTest, RemovingAnInterfaceTakesItsRoutesAndAddresses) {
  const auto tun = sim.addInterface({.alias = "KorvelVPN DRAXO", .type = InterfaceType::propVirtual});
  ASSERT_EQ(port->createUnicastAddress({.luid = tun, .address = ip("10.203.0.2"), .onLinkPrefixLength = 32}), 0u);
  ASSERT_EQ(port->createRoute(route(tun, "0.0.0.0", 1)), 0u);
  sim.removeInterface(tun);
  for (const auto& r : port->routeTable(IpFamily::ipv4).value) EXPECT_NE(r.luid, tun);
  for (const auto& a : port->unicastAddressTable(IpFamily::ipv4).value) EXPECT_NE(a.luid, tun);
  EXPECT_EQ(port->aliasToLuid("KorvelVPN DRAXO").error, code(Win32Error::notFound));
  // Deleting what the interface had now names an interface that is gone.
  EXPECT_EQ(port->deleteRoute(route(tun, "0.0.0.0", 1)), code(Win32Error::fileNotFound));
}

TEST_F(SimIpHelperTest, InterfacesAndTheirConversions) {
  const auto table = port->interfaceTable().value;
  ASSERT_EQ(table.size(), 2u);
  const auto& loopback = table[0];
  EXPECT_EQ(loopback.alias, kLoopbackAlias);
  EXPECT_EQ(loopback.type, InterfaceType::softwareLoopback);
  EXPECT_EQ(loopback.index, 1u);
  EXPECT_EQ(loopback.luid, makeLuid(InterfaceType::softwareLoopback, 0));
  EXPECT_EQ(sim.loopbackLuid(), loopback.luid);
  EXPECT_EQ(table[1].luid, makeLuid(InterfaceType::ethernet, 1));
  EXPECT_EQ(luidType(eth), InterfaceType::ethernet);

  const auto index = port->luidToIndex(eth);
  ASSERT_EQ(index.error, 0u);
  EXPECT_EQ(port->indexToLuid(index.value).value, eth);
  EXPECT_EQ(port->aliasToLuid("Ethernet").value, eth);
  EXPECT_EQ(port->luidToAlias(eth).value, "Ethernet");
  const auto guid = port->luidToGuid(eth);
  ASSERT_EQ(guid.error, 0u);
  EXPECT_EQ(port->guidToLuid(guid.value).value, eth);
  EXPECT_NE(guid.value, port->luidToGuid(loopback.luid).value);

  // Unknown names: 1168, and index 0 and the empty alias never name an interface.
  EXPECT_EQ(port->indexToLuid(0).error, code(Win32Error::notFound));
  EXPECT_EQ(port->indexToLuid(77).error, code(Win32Error::notFound));
  EXPECT_EQ(port->aliasToLuid("").error, code(Win32Error::notFound));
  EXPECT_EQ(port->aliasToLuid("ethernet").error, code(Win32Error::notFound));
  EXPECT_EQ(port->luidToIndex(0).error, code(Win32Error::notFound));
  EXPECT_EQ(port->interfaceEntry(makeLuid(InterfaceType::ethernet, 5)).error, code(Win32Error::notFound));
}

TEST_F(SimIpHelperTest, IpInterfaceSettingsAreWrittenAndReadBack) {
  auto entry = port->ipInterfaceEntry(eth, IpFamily::ipv4);
  ASSERT_EQ(entry.error, 0u);
  EXPECT_EQ(entry.value.metric, 25u);
  EXPECT_TRUE(entry.value.useAutomaticMetric);
  EXPECT_EQ(entry.value.mtu, 1500u);
  entry.value.mtu = 1380;
  entry.value.useAutomaticMetric = false;
  entry.value.metric = 1;
  ASSERT_EQ(port->setIpInterfaceEntry(entry.value), 0u);
  const auto again = port->ipInterfaceEntry(eth, IpFamily::ipv4).value;
  EXPECT_EQ(again.metric, 1u);
  EXPECT_FALSE(again.useAutomaticMetric);
  EXPECT_EQ(again.mtu, 1380u);
  // The IPv6 side keeps its own settings.
  EXPECT_EQ(port->ipInterfaceEntry(eth, IpFamily::ipv6).value.metric, 25u);

  // An adapter whose IPv4 side is not there yet has no IPv4 entry, until it comes.
  const auto tun = sim.addInterface({.alias = "KorvelVPN DRAXO", .type = InterfaceType::propVirtual, .ipv4 = false});
  EXPECT_EQ(port->ipInterfaceEntry(tun, IpFamily::ipv4).error, code(Win32Error::notFound));
  sim.setFamilyBound(tun, IpFamily::ipv4, true);
  EXPECT_EQ(port->ipInterfaceEntry(tun, IpFamily::ipv4).error, 0u);
}

TEST_F(SimIpHelperTest, TheAdapterListCarriesAddressesAndDnsServers) {
  const auto ppp = sim.addInterface({.alias = "Office VPN", .description = "WAN Miniport (PPTP)",
                                     .type = InterfaceType::ppp, .ipv6 = false,
                                     .dnsServers = {ip("10.8.0.1")}});
  ASSERT_EQ(port->createUnicastAddress({.luid = ppp, .address = ip("10.8.0.6"), .onLinkPrefixLength = 32}), 0u);
  ASSERT_EQ(port->createUnicastAddress({.luid = eth, .address = ip("fd00::5"), .onLinkPrefixLength = 64}), 0u);

  const auto v4 = port->adapterAddresses(IpFamily::ipv4);
  ASSERT_EQ(v4.error, 0u);
  ASSERT_EQ(v4.value.size(), 3u);
  const auto& office = v4.value[2];
  EXPECT_EQ(office.luid, ppp);
  EXPECT_EQ(office.friendlyName, "Office VPN");
  EXPECT_EQ(office.description, "WAN Miniport (PPTP)");
  EXPECT_EQ(office.type, InterfaceType::ppp);
  EXPECT_TRUE(office.operUp);
  ASSERT_EQ(office.unicastAddresses.size(), 1u);
  EXPECT_EQ(office.unicastAddresses[0].address, ip("10.8.0.6"));
  EXPECT_EQ(office.dnsServers, std::vector<IpAddress>{ip("10.8.0.1")});
  EXPECT_TRUE(v4.value[1].unicastAddresses.empty());  // Ethernet's only address is IPv6

  // The IPv6 list leaves out the adapter not bound to IPv6.
  EXPECT_EQ(port->adapterAddresses(IpFamily::ipv6).value.size(), 2u);
  sim.setDnsServers(ppp, {});
  sim.setOperUp(ppp, false);
  const auto all = port->adapterAddresses(std::nullopt).value;
  EXPECT_FALSE(all[2].operUp);
  EXPECT_TRUE(all[2].dnsServers.empty());
}

TEST_F(SimIpHelperTest, StaticGatewaysLieInTheInterfacesTcpipKey) {
  const auto wired = sim.addInterface({.alias = "Ethernet 2",
                                       .defaultGateway = {"0.0.0.0", "10.0.0.1"},
                                       .dhcpDefaultGateway = "192.168.1.1"});
  const auto guid = port->luidToGuid(wired).value;
  const auto key = tcpipInterfaceKey(guid);
  EXPECT_EQ(key.rfind("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{", 0), 0u);
  auto registry = makeSimRegistryPort(host);
  EXPECT_EQ(registry->readMultiString(RegistryHive::localMachine, key, kDefaultGatewayValue),
            (std::vector<std::string>{"0.0.0.0", "10.0.0.1"}));
  EXPECT_EQ(registry->readString(RegistryHive::localMachine, key, kDhcpDefaultGatewayValue), "192.168.1.1");
  // A value of one type does not read as the other.
  EXPECT_EQ(registry->readString(RegistryHive::localMachine, key, kDefaultGatewayValue), std::nullopt);
  // Nothing is written for an interface without gateways.
  EXPECT_EQ(registry->readMultiString(RegistryHive::localMachine, tcpipInterfaceKey(port->luidToGuid(eth).value),
                                      kDefaultGatewayValue),
            std::nullopt);
}

TEST(GuidText, UpperCaseHexInBraces) {
  InterfaceGuid guid{0x0a1b2c3d, 0x4e5f, 0x0607, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0xf7}};
  EXPECT_EQ(guidText(guid), "{0A1B2C3D-4E5F-0607-8091-A2B3C4D5E6F7}");
  EXPECT_EQ(guidText({}), "{00000000-0000-0000-0000-000000000000}");
}

TEST_F(SimIpHelperTest, ScriptedFailuresChangeNothingAndPass) {
  sim.failNext(IpHelperCall::routeTable, 5);
  sim.failNext(IpHelperCall::createRoute, code(Win32Error::accessDenied), 2);
  sim.failNext(IpHelperCall::bestRoute, code(Win32Error::genFailure));
  EXPECT_EQ(port->routeTable(IpFamily::ipv4).error, 5u);
  EXPECT_EQ(port->routeTable(IpFamily::ipv4).error, 0u);
  const auto before = port->routeTable(IpFamily::ipv4).value.size();
  EXPECT_EQ(port->createRoute(route(eth, "0.0.0.0", 0, "192.168.1.1")), code(Win32Error::accessDenied));
  EXPECT_EQ(port->createRoute(route(eth, "0.0.0.0", 0, "192.168.1.1")), code(Win32Error::accessDenied));
  EXPECT_EQ(port->routeTable(IpFamily::ipv4).value.size(), before);
  EXPECT_EQ(port->createRoute(route(eth, "0.0.0.0", 0, "192.168.1.1")), 0u);
  EXPECT_EQ(port->bestInterface(ip("1.1.1.1")).error, code(Win32Error::genFailure));
  EXPECT_EQ(port->bestInterface(ip("1.1.1.1")).value, port->luidToIndex(eth).value);
}

TEST_F(SimIpHelperTest, TheMachineOutlivesAPortAndIsSharedByPorts) {
  ASSERT_EQ(port->createRoute(route(eth, "0.0.0.0", 1)), 0u);
  port.reset();
  auto second = makeSimIpHelperPort(host);
  EXPECT_EQ(second->createRoute(route(eth, "0.0.0.0", 1)), code(Win32Error::objectAlreadyExists));
}

}  // namespace
}  // namespace korvel::platform::win::sim
