#include "windows/vpn_bridge/tunnel_services/ipv6_rule.h"

#include <gtest/gtest.h>

namespace korvel::runner {
namespace {

struct Ipv6Case {
  const char* name;
  const char* configuration;
  bool carriesIpv6;
};

class Ipv6Rule : public ::testing::TestWithParam<Ipv6Case> {};

TEST_P(Ipv6Rule, DecidesFromAllowedIpsAndRedirectGatewayOnly) {
  EXPECT_EQ(ConfigCarriesRealIPv6(GetParam().configuration), GetParam().carriesIpv6);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, Ipv6Rule,
    ::testing::Values(
        Ipv6Case{"ipv4Only", "[Peer]\nAllowedIPs = 0.0.0.0/0, 10.0.0.0/8\n", false},
        Ipv6Case{"ipv6Default", "[Peer]\r\nAllowedIPs = 0.0.0.0/0, ::/0\r\n", true},
        Ipv6Case{"indentedLowerCaseNoBlanks", "[Peer]\n\tallowedips=::/0\n", true},
        Ipv6Case{"hashComment", "# AllowedIPs = ::/0\nAllowedIPs = 0.0.0.0/0\n", false},
        Ipv6Case{"semicolonComment", "  ; AllowedIPs = ::/0\n", false},
        Ipv6Case{"colonInTrailingComment", "AllowedIPs = 0.0.0.0/0 # see http://example\n", true},
        Ipv6Case{"laterLineDecides", "AllowedIPs = 0.0.0.0/0\nAllowedIPs = 2001:db8::/32", true},
        Ipv6Case{"addressOnly", "[Interface]\nAddress = 10.8.0.2/32, fd00::2/128\nAllowedIPs = 0.0.0.0/0\n", false},
        Ipv6Case{"keyPrefixOnly", "AllowedIPsExtra:1\n", true},
        Ipv6Case{"shortKey", "allowedip ::/0\n", false},
        Ipv6Case{"redirectIpv6", "client\nredirect-gateway def1 ipv6\n", true},
        Ipv6Case{"redirectIpv6UpperCase", "REDIRECT-GATEWAY IPV6 def1\n", true},
        Ipv6Case{"redirectDef1Only", "redirect-gateway def1\n", false},
        Ipv6Case{"redirectCommented", "#redirect-gateway ipv6\n", false},
        Ipv6Case{"blankAndEmpty", "\n \t\r\n", false},
        Ipv6Case{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::runner
