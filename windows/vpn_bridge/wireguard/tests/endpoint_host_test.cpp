#include "windows/vpn_bridge/wireguard/endpoint_host.h"

#include <gtest/gtest.h>

namespace korvel::runner::wireguard {
namespace {

TEST(EndpointHostTest, TakesTheHostOfTheFirstPeersEndpoint) {
  struct Case {
    const char* config;
    const char* host;
  };
  const Case cases[] = {
      {"[Peer]\nEndpoint = 198.51.100.7:51820\n", "198.51.100.7"},
      {"[Peer]\nEndpoint=198.51.100.7:51820", "198.51.100.7"},
      {"[Peer]\r\nEndpoint =   vpn.example:443\r\n", "vpn.example"},
      {"[Peer]\nEndpoint = [2001:db8::1]:51820\n", "2001:db8::1"},
      {"[Peer]\nEndpoint = [2001:db8::1\n", ""},  // no "]": no host
      {"[Peer]\nEndpoint = vpn.example\n", "vpn.example"},
      {"[Peer]\nEndpoint = vpn.example :51820 \n", "vpn.example"},
      // Read as the app's check reads them (these found no host before).
      {"[Peer]\n  Endpoint = 198.51.100.7:51820\n", "198.51.100.7"},
      {"[Peer]\nendpoint = 198.51.100.7:51820\n", "198.51.100.7"},
      {"[peer]\n\tENDPOINT = 198.51.100.7:51820 # the node\n", "198.51.100.7"},
      {"[Peer]\n# Endpoint = 192.0.2.1:1\nEndpoint = 198.51.100.7:51820\n", "198.51.100.7"},
      {"[Peer]\nPublicEndpoint = 1.1.1.1:1\nEndpoint = 2.2.2.2:2\n", "2.2.2.2"},
      {"[Peer]\nEndpoint = a:1\n[Peer]\nEndpoint = b:2\n", "a"},
      {"[Peer]\nPublicKey = p\n[Peer]\nEndpoint = b:2\n", "b"},
      {"Endpoint = 192.0.2.1:1\n[Interface]\nEndpoint = 192.0.2.2:2\n[Peer]\nEndpoint = b:2\n", "b"},
      {"Endpoint = 198.51.100.7:51820\n", ""},  // in no peer
      {"[Peer]\nEndpoint 198.51.100.7\n", ""},  // no "=" at all
      {"[Peer]\nEndpoint\n= 198.51.100.7:1\n", ""},  // an entry is one line
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EndpointHostFromConfig(c.config), c.host) << c.config;
}

}  // namespace
}  // namespace korvel::runner::wireguard
