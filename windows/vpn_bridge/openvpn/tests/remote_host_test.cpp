#include "windows/vpn_bridge/openvpn/remote_host.h"

#include <gtest/gtest.h>

namespace korvel::runner::openvpn {
namespace {

TEST(ReadOpenVpnRemoteHostTest, TakesTheHostOfTheFirstRemoteLineThatCounts) {
  struct Case {
    const char* profile;
    const char* host;
  };
  const Case cases[] = {
      {"client\nremote vpn.example 1194 udp\nremote second.example\n", "vpn.example"},
      // Indented, after comments of both kinds and a remote that is commented out.
      {"# remote old.example\n; remote older.example\n \t remote vpn.example 1194\n", "vpn.example"},
      {"remote    198.51.100.9\r\n", "198.51.100.9"},
      {"remote vpn.example\t1194\n", "vpn.example"},
      {"remote vpn.example", "vpn.example"},
      // Only "remote" and one blank count; other directives that begin alike do not.
      {"remote\tvpn.example\nremote-random\nremote\n", ""},
      {"Remote vpn.example\n", ""},
      {"remote-cert-tls server\nremote vpn.example\n", "vpn.example"},
      {"", ""},
      {"\n\n# nothing\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadOpenVpnRemoteHost(c.profile), c.host) << c.profile;
}

}  // namespace
}  // namespace korvel::runner::openvpn
