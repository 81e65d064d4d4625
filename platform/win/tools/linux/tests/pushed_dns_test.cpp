/*
 * Tests two steps that meet in the tunnel's environment: TunnelEvents gathers name=value entries
 * from management lines, and pushedDns reads the DNS settings out of such entries. The inputs are
 * plain strings, so no openvpn has to run.
 */
#include "platform/win/tools/linux/openvpn/pushed_dns.h"

#include <gtest/gtest.h>

#include "platform/win/tools/linux/openvpn/tunnel_events.h"

namespace korvel::platform::win::tools {
namespace {

using Strings = std::vector<std::string>;

TEST(PushedDns, TakesTheServersAndDomainsTheServerPushedAndLeavesOutWhatDoesNotRead) {
  const auto pushed = pushedDns({"dev=KorvelVPN-OVPN", "foreign_option_1=dhcp-option DNS 10.8.0.1",
                                 "foreign_option_2=dhcp-option DNS6 fd08::1", "foreign_option_3=dhcp-option DOMAIN corp.example",
                                 "foreign_option_4=dhcp-option DNS 10.8.0.1", "foreign_option_5=dhcp-option DNS 10.8.0.999",
                                 "foreign_option_6=dhcp-option DOMAIN-SEARCH x;rm", "foreign_option_7=route-gateway 10.8.0.1",
                                 "dns_server_0_address_1=10.8.0.2", "dns_search_domain_1=lan.example",
                                 "dns_server_0_transport=DoT", "foreign_optionx=dhcp-option DNS 10.9.9.9"});
  EXPECT_EQ(pushed.dns.servers, (Strings{"10.8.0.1", "fd08::1", "10.8.0.2"}));
  EXPECT_EQ(pushed.dns.domains, (Strings{"corp.example", "lan.example"}));
  EXPECT_EQ(pushed.refused, (Strings{"10.8.0.999", "x;rm"}));
}

TEST(TunnelEvents, ReleasesHoldsAndReportsUpAndDownWithTheirEnvironment) {
  TunnelEvents events;
  using Event = TunnelEvents::Event;
  EXPECT_EQ(events.feed(">INFO:OpenVPN Management Interface Version 5\r"), Event::none);
  EXPECT_EQ(events.feed(">HOLD:Waiting for hold release:0\r"), Event::holdRelease);
  // No header came before, so this entry is dropped and is absent from the environment checked
  // below.
  EXPECT_EQ(events.feed(">UPDOWN:ENV,stray=1"), Event::none);
  EXPECT_EQ(events.feed(">UPDOWN:UP"), Event::none);
  EXPECT_EQ(events.feed(">UPDOWN:ENV,foreign_option_1=dhcp-option DNS 10.8.0.1\r"), Event::none);
  EXPECT_EQ(events.feed(">UPDOWN:ENV,END"), Event::up);
  EXPECT_EQ(events.environment(), (Strings{"foreign_option_1=dhcp-option DNS 10.8.0.1"}));
  EXPECT_EQ(events.feed(">UPDOWN:DOWN"), Event::none);
  EXPECT_EQ(events.feed(">UPDOWN:ENV,END"), Event::down);
  EXPECT_TRUE(events.environment().empty());
}

}  // namespace
}  // namespace korvel::platform::win::tools
