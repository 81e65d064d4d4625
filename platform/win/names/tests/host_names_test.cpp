#include <gtest/gtest.h>

#include "platform/win/names/host_names_port.h"
#include "platform/win/names/sim_host_names.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

using netstack::IpAddress;

TEST(SimHostNames, KnownNamesAnswerWithTheirIpv4Addresses) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  host.facet<sim::SimHostNames>().add(
      "VPN.example",
      {*IpAddress::parse("2001:db8::7"), *IpAddress::parse("203.0.113.7"), *IpAddress::parse("203.0.113.8")});
  auto names = makeSimHostNamesPort(host);
  EXPECT_EQ(names->ipv4StreamAddresses("vpn.EXAMPLE"),
            (std::vector<IpAddress>{*IpAddress::parse("203.0.113.7"), *IpAddress::parse("203.0.113.8")}));
  EXPECT_TRUE(names->ipv4StreamAddresses("other.example").empty());
  EXPECT_EQ(host.facet<sim::SimHostNames>().lookups(), (std::vector<std::string>{"vpn.EXAMPLE", "other.example"}));
}

// Answered from the hosts file: no query leaves the machine.
TEST(LinuxHostNames, LocalhostIsLoopback) {
  auto names = makeLinuxHostNamesPort();
  const auto found = names->ipv4StreamAddresses("localhost");
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(found.front().isLoopback());
}

}  // namespace
}  // namespace korvel::platform::win
