#include "app/services/lan_proxy/lan_address.h"
#include "app/services/lan_proxy/lan_proxy_hotspot_service.h"
#include "app/services/lan_proxy/lan_proxy_policy.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

using toolkit::io::net::IpAddress;
using toolkit::io::net::NetworkInterface;

NetworkInterface nic(const char* name, std::initializer_list<const char*> addresses) {
  NetworkInterface i{name, {}};
  for (const char* a : addresses) i.ipv4.push_back(*IpAddress::parse(a));
  return i;
}

struct PickCase {
  const char* what;
  std::vector<NetworkInterface> interfaces;
  std::optional<std::string> expected;
};

class LanAddressTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(LanAddressTest, PicksTheAddressDevicesReach) {
  EXPECT_EQ(pickLanAddress(GetParam().interfaces), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, LanAddressTest,
    ::testing::Values(
        PickCase{"ethernet after loopback", {nic("lo", {"127.0.0.1"}), nic("eth0", {"192.168.1.20"})}, "192.168.1.20"},
        PickCase{"tunnels skipped first",
                 {nic("wg0", {"10.8.0.2"}), nic("tun1", {"10.9.0.2"}), nic("PPP0", {"10.1.0.1"}),
                  nic("utun3", {"172.20.0.1"}), nic("Wi-Fi", {"10.0.0.15"})},
                 "10.0.0.15"},
        PickCase{"the first local-looking address of an interface",
                 {nic("eth0", {"203.0.113.5", "172.16.4.4", "192.168.0.9"})}, "172.16.4.4"},
        PickCase{"any name beginning with lo is skipped first",
                 {nic("Local Area Connection", {"192.168.5.5"}), nic("eth1", {"10.2.2.2"})}, "10.2.2.2"},
        PickCase{"second pass takes the first interface with an address, tunnels included",
                 {nic("lo", {"127.0.0.1"}), nic("wg0", {"10.8.0.2"}), nic("eth0", {"203.0.113.5"})}, "10.8.0.2"},
        PickCase{"second pass without local-looking addresses", {nic("eth0", {"203.0.113.5"})}, "203.0.113.5"},
        PickCase{"a loopback address is never the answer", {nic("lo", {"127.0.0.1"})}, std::nullopt},
        PickCase{"nothing at all", {}, std::nullopt}));

struct ClientCase {
  const char* address;
  bool accepted;
};

class LanProxyClientPolicyTest : public ::testing::TestWithParam<ClientCase> {};

TEST_P(LanProxyClientPolicyTest, AcceptsOnlyTheLocalNetwork) {
  EXPECT_EQ(isLanProxyClient(*IpAddress::parse(GetParam().address)), GetParam().accepted) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(Clients, LanProxyClientPolicyTest,
                         ::testing::Values(ClientCase{"127.0.0.1", true}, ClientCase{"192.168.1.30", true},
                                           ClientCase{"10.20.30.40", true}, ClientCase{"172.16.0.9", true},
                                           ClientCase{"169.254.3.3", true}, ClientCase{"172.32.0.9", false},
                                           ClientCase{"100.64.0.1", false}, ClientCase{"8.8.8.8", false},
                                           ClientCase{"203.0.113.7", false}));

struct DestinationCase {
  const char* address;
  bool allowed;
};

class DestinationPolicyTest : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(DestinationPolicyTest, RefusesThisComputersOwnAddresses) {
  EXPECT_EQ(DestinationPolicy().allows(*IpAddress::parse(GetParam().address)), GetParam().allowed)
      << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(Destinations, DestinationPolicyTest,
                         ::testing::Values(DestinationCase{"127.0.0.1", false}, DestinationCase{"127.1.2.3", false},
                                           DestinationCase{"::1", false}, DestinationCase{"::ffff:127.0.0.1", false},
                                           DestinationCase{"169.254.169.254", false},
                                           DestinationCase{"fe80::1", false}, DestinationCase{"0.0.0.0", false},
                                           DestinationCase{"::", false}, DestinationCase{"192.168.1.1", true},
                                           DestinationCase{"10.0.0.1", true}, DestinationCase{"93.184.216.34", true},
                                           DestinationCase{"2001:db8::5", true}));

TEST(DestinationPolicyTest, WideningLetsOnlyTheNamedAddressesThrough) {
  const auto policy = DestinationPolicy::widenedBy([](const IpAddress& a) { return a.isLoopback(); });
  EXPECT_TRUE(policy.allows(IpAddress::loopbackV4()));
  EXPECT_FALSE(policy.allows(*IpAddress::parse("169.254.1.1")));
  EXPECT_TRUE(policy.allows(*IpAddress::parse("8.8.4.4")));
}

TEST(OwnAddressTest, AnIpv4MappedAddressIsTheIpv4AddressItHolds) {
  const std::vector<IpAddress> own{*IpAddress::parse("192.168.1.20"), *IpAddress::parse("fd00::20")};
  EXPECT_TRUE(isOwnAddress(*IpAddress::parse("192.168.1.20"), own));
  EXPECT_TRUE(isOwnAddress(*IpAddress::parse("::ffff:192.168.1.20"), own));
  EXPECT_TRUE(isOwnAddress(*IpAddress::parse("fd00::20"), own));
  EXPECT_FALSE(isOwnAddress(*IpAddress::parse("192.168.1.21"), own));
  EXPECT_FALSE(isOwnAddress(*IpAddress::parse("192.168.1.20"), {}));
}

TEST(OwnAddressTest, TheProxysOwnAddressesAreEveryAddressOfEveryInterface) {
  // The production environment, over this machine's real interfaces.
  const std::vector<IpAddress> own = LanProxyEnvironment{}.ownAddresses();
  EXPECT_TRUE(isOwnAddress(IpAddress::loopbackV4(), own));
  for (const auto& interface : toolkit::io::net::listIpv4Interfaces()) {
    for (const auto& address : interface.ipv4) {
      EXPECT_TRUE(isOwnAddress(address, own)) << interface.name << " " << address.toString();
    }
  }
}

}  // namespace
}  // namespace korvel::app
