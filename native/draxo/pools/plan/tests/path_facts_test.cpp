#include "native/draxo/pools/plan/path_facts.h"

#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using netplatform::InterfaceAddress;
using netplatform::NetInterface;

struct nameCase {
  const char* name;
  bool tunnel;
};

class TunnelInterfaceNames : public ::testing::TestWithParam<nameCase> {};

TEST_P(TunnelInterfaceNames, AreKnownByTheirBeginning) {
  EXPECT_EQ(tunnelInterfaceName(GetParam().name), GetParam().tunnel) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, TunnelInterfaceNames,
                         ::testing::Values(nameCase{"tun0", true}, nameCase{"Tun0", false}, nameCase{"utun3", true},
                                           nameCase{"tap1", true}, nameCase{"wg0", true}, nameCase{"ipsec0", true},
                                           nameCase{"ppp0", true}, nameCase{"korvel", true},
                                           nameCase{"korvelvpn0", true}, nameCase{"eth0", false},
                                           nameCase{"wlan0", false}, nameCase{"", false}, nameCase{"enp0tun", false}));

struct addressCase {
  const char* address;
  bool counts;
};

class IPv6Addresses : public ::testing::TestWithParam<addressCase> {};

TEST_P(IPv6Addresses, CountOnlyWhenGlobalAndNotUniqueLocal) {
  EXPECT_EQ(addressCountsAsIPv6(GetParam().address), GetParam().counts) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IPv6Addresses,
    ::testing::Values(addressCase{"2001:db8:1:2::10", true}, addressCase{"2a00:1450::1", true},
                      addressCase{"fd00::1", false}, addressCase{"fc00::1", false}, addressCase{"fe80::1", false},
                      addressCase{"fe80::1%eth0", false}, addressCase{"::1", false}, addressCase{"::", false},
                      addressCase{"ff02::1", false}, addressCase{"::ffff:192.0.2.1", false},
                      addressCase{"192.0.2.1", false}, addressCase{"not an address", false},
                      addressCase{"", false}));

InterfaceAddress at(const char* text, std::uint8_t prefix) {
  return InterfaceAddress{*netstack::IpAddress::parse(text), prefix};
}

NetInterface nic(std::string name, std::vector<InterfaceAddress> addresses, bool up = true, bool loopback = false) {
  NetInterface n;
  n.name = std::move(name);
  n.up = up;
  n.loopback = loopback;
  n.addresses = std::move(addresses);
  return n;
}

struct listingCase {
  const char* name;
  interfaceListing listing;
  pathFacts facts;
};

class PathFactsOfListings : public ::testing::TestWithParam<listingCase> {};

TEST_P(PathFactsOfListings, ReadTheInterfaces) {
  const listingCase& c = GetParam();
  const pathFacts got = pathFactsOf(c.listing);
  EXPECT_EQ(got.hasIPv6, c.facts.hasIPv6);
  EXPECT_EQ(got.hasIPv4, c.facts.hasIPv4);
  EXPECT_EQ(got.identity, c.facts.identity);
}

const NetInterface kLoopback = nic("lo", {at("127.0.0.1", 8), at("::1", 128)}, true, true);

INSTANTIATE_TEST_SUITE_P(
    Table, PathFactsOfListings,
    ::testing::Values(
        listingCase{"AFailedListing", interfaceListing(runtime::Error::make(runtime::ErrorKind::other, "netlink")),
                    {false, true, "v6:"}},
        listingCase{"IPv4Only", std::vector<NetInterface>{kLoopback, nic("eth0", {at("192.0.2.10", 24)})},
                    {false, true, "v6:"}},
        listingCase{"OnlyUniqueLocalAndLinkLocalIPv6",
                    std::vector<NetInterface>{nic("eth0", {at("192.0.2.10", 24), at("fd00::10", 64),
                                                           at("fe80::10", 64)})},
                    {false, true, "v6:"}},
        listingCase{"GlobalIPv6",
                    std::vector<NetInterface>{kLoopback,
                                              nic("eth0", {at("192.0.2.10", 24), at("2001:db8:1:2:aa:bb:cc:dd", 64)})},
                    {true, true, "v6:2001:db8:1:2::"}},
        listingCase{"TwoAddressesOfOneNetworkListItTwice",
                    std::vector<NetInterface>{nic("wlan0", {at("2001:db8:1:2::20", 64)}),
                                              nic("eth0", {at("2001:db8:1:2::10", 64)})},
                    {true, false, "v6:2001:db8:1:2::,2001:db8:1:2::"}},
        listingCase{"PrefixesSortAsText",
                    std::vector<NetInterface>{nic("eth0", {at("2001:db8:b::1", 64), at("2001:db8:a::1", 64)}),
                                              nic("eth1", {at("2001:db8:10::1", 64)})},
                    {true, false, "v6:2001:db8:10::,2001:db8:a::,2001:db8:b::"}},
        listingCase{"TunnelsAndDownInterfacesAreNotThePath",
                    std::vector<NetInterface>{nic("tun0", {at("10.8.0.2", 24), at("2001:db8:9::2", 64)}),
                                              nic("eth1", {at("192.0.2.7", 24), at("2001:db8:8::2", 64)}, false),
                                              nic("eth0", {at("169.254.3.4", 16)})},
                    {false, false, "v6:"}},
        listingCase{"ACapitalisedTunnelNameIsPhysical",
                    std::vector<NetInterface>{nic("Tun0", {at("2001:db8:9::2", 64)})},
                    {true, false, "v6:2001:db8:9::"}},
        listingCase{"LoopbackAndLinkLocalIPv4AreNoIPv4Path",
                    std::vector<NetInterface>{kLoopback, nic("eth0", {at("169.254.3.4", 16), at("2001:db8:1::5", 64)})},
                    {true, false, "v6:2001:db8:1::"}},
        listingCase{"AMappedIPv4AddressCountsAsIPv4",
                    std::vector<NetInterface>{nic("eth0", {at("::ffff:192.0.2.9", 96)})}, {false, true, "v6:"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The facts of a machine, read from a namespace of the test's own.
TEST(PathFactsOfTheMachine, AreReadFromItsInterfaces) {
  auto ns = testing::netns::NetworkNamespace::create();
  if (!ns) KORVEL_PEER_UNAVAILABLE(ns.error().message());
  const runtime::Error made = (*ns)->ipBatch({
      "link add phys0 type veth peer name peer0",
      "link add phys1 type veth peer name peer1",
      "link add tun0 type veth peer name peer2",
      "link add Tun1 type veth peer name peer3",
      "link set peer0 up",
      "link set peer1 up",
      "link set peer2 up",
      "link set peer3 up",
      "link set phys0 up",
      "link set phys1 up",
      "link set tun0 up",
      "link set Tun1 up",
      "address add 169.254.7.1/16 dev phys0",
      "address add 2001:db8:1:2::10/64 dev phys0 nodad",
      "address add fd00::10/64 dev phys0 nodad",
      "address add 2001:db8:1:2::20/64 dev phys1 nodad",
      "address add 192.0.2.1/24 dev tun0",
      "address add 2001:db8:9::1/64 dev tun0 nodad",
      "address add 2001:db8:7::1/64 dev Tun1 nodad",
  });
  if (made) KORVEL_PEER_UNAVAILABLE("veth links: " + made.message());

  pathFacts facts;
  ASSERT_FALSE((*ns)->runInside([&facts] { facts = readPathFacts(); }));
  EXPECT_TRUE(facts.hasIPv6);
  EXPECT_FALSE(facts.hasIPv4) << "only a link-local address outside the tunnel";
  EXPECT_EQ(facts.identity, "v6:2001:db8:1:2::,2001:db8:1:2::,2001:db8:7::");

  ASSERT_FALSE((*ns)->ipBatch({"address add 198.51.100.3/24 dev phys1"}));
  bool v4 = false;
  ASSERT_FALSE((*ns)->runInside([&v4] { v4 = pathHasIPv4(); }));
  EXPECT_TRUE(v4);
}

}  // namespace
}  // namespace korvel::core::pools
