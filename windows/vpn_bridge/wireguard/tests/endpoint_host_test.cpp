#include "windows/vpn_bridge/wireguard/endpoint_host.h"

#include <gtest/gtest.h>

namespace korvel::runner::wireguard {
namespace {

TEST(EndpointHostTest, TakesTheHostOfTheFirstEndpointKeyThatStartsALine) {
  struct Case {
    const char* config;
    const char* host;
  };
  const Case cases[] = {
      {"[Peer]\nEndpoint = 198.51.100.7:51820\n", "198.51.100.7"},
      {"Endpoint=198.51.100.7:51820", "198.51.100.7"},
      {"[Peer]\r\nEndpoint =   vpn.example:443\r\n", "vpn.example"},
      {"Endpoint = [2001:db8::1]:51820\n", "2001:db8::1"},
      {"Endpoint = [2001:db8::1\n", "[2001:db8:"},   // no "]": cut at the last ":"
      {"Endpoint = vpn.example\n", "vpn.example"},
      {"Endpoint = vpn.example :51820 \n", "vpn.example "},  // nothing trimmed at its end
      {"  Endpoint = 198.51.100.7:51820\n", ""},     // not at a line start
      {"endpoint = 198.51.100.7:51820\n", ""},       // exact case only
      {"PublicEndpoint = 1.1.1.1:1\nEndpoint = 2.2.2.2:2\n", "2.2.2.2"},
      {"Endpoint = a:1\nEndpoint = b:2\n", "a"},
      {"Endpoint 198.51.100.7\n", ""},               // no "=" at all
      {"Endpoint\n= 198.51.100.7:1\n", "198.51.100.7"},  // "=" searched past the line end
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EndpointHostFromConfig(c.config), c.host) << c.config;
}

}  // namespace
}  // namespace korvel::runner::wireguard
