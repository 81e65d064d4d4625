/*
 * Checks the name rules against sample adapter names, then that a single match decides for a whole
 * list.
 */
#include "app/features/nopay/other_vpn/other_vpn_detector.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

TEST(OtherVpnDetectorTest, AdapterNamesOfOtherVpns) {
  struct Case {
    const char* name;
    bool vpn;
  };
  // "OpenVPN Data Channel Offload" matches only through its listed mark: the "n" before "vpn"
  // joins it to a word, just as the "y" does in "myvpn".
  const Case cases[] = {
      {"Wintun Userspace Tunnel", true},
      {"TAP-Windows Adapter V9", true},
      {"WireGuard Tunnel #2", true},
      {"OpenVPN Data Channel Offload", true},
      {"tailscale0", true},
      {"NordLynx", true},
      {"vpn", true},
      {"Corporate VPN", true},
      {"vpn-home", true},
      {"VPN_0", false},  // joined by "_" to more of a word
      {"vpnclient", false},
      {"myvpn", false},
      {"eth0", false},
      {"Wi-Fi", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OtherVpnDetector::isVpnAdapterName(c.name), c.vpn) << c.name;
  }
}

TEST(OtherVpnDetectorTest, AnyOneNameDecides) {
  EXPECT_TRUE(OtherVpnDetector::classify({"eth0", "lo", "tailscale0"}));
  EXPECT_FALSE(OtherVpnDetector::classify({"eth0", "lo", "wlan0"}));
  // Without names there is nothing to match, so the answer is false.
  EXPECT_FALSE(OtherVpnDetector::classify({}));
}

}  // namespace
}  // namespace korvel::app
