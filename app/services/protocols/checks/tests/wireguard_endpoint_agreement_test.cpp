// The app's WireGuard check and the runner's server route read a configuration with the
// same reader: what the check lets through names the host the runner pins a route to.

#include <gtest/gtest.h>

#include <string>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/utils/testing/config_samples.h"
#include "lib/wgconf/config_text.h"
#include "lib/wgconf/endpoint.h"

namespace korvel::app {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The host the runner takes: the first peer's endpoint, as the reader reads it.
std::string serverHost(const std::string& config) {
  const std::optional<wgconf::ConfigText> read = wgconf::readConfigText(config);
  const wgconf::Entry* endpoint = read ? read->first("endpoint", wgconf::Section::peer) : nullptr;
  const std::optional<wgconf::EndpointParts> parts =
      endpoint ? wgconf::splitEndpoint(endpoint->value) : std::nullopt;
  return parts ? std::string(parts->host) : std::string();
}

TEST(WireGuardEndpointAgreement, WhatTheCheckLetsThroughNamesTheServersHost) {
  const std::string valid = samples::wireGuard();
  const std::string peerEndpoint = "Endpoint = 203.0.113.30:51820\n";
  struct Case {
    const char* name;
    std::string text;
    bool valid;
    const char* host;
  };
  std::string oversized = valid;
  oversized.append(wgconf::kMaxTextBytes, '#');
  const Case cases[] = {
      {"as written", valid, true, "203.0.113.30"},
      {"indented key", replaced(valid, peerEndpoint, "    Endpoint = 203.0.113.30:51820\n"), true, "203.0.113.30"},
      {"lower-case key", replaced(valid, peerEndpoint, "endpoint=203.0.113.30:51820\n"), true, "203.0.113.30"},
      {"host name", replaced(valid, peerEndpoint, "\tENDPOINT = vpn.example:443\r\n"), true, "vpn.example"},
      {"IPv6 in brackets", replaced(valid, peerEndpoint, "Endpoint = [2001:db8::1]:51820\n"), true, "2001:db8::1"},
      // Comments after a value or a section name are the format's; the check refused them.
      {"comment after the endpoint", replaced(valid, peerEndpoint, "Endpoint = 203.0.113.30:51820 # node\n"), true,
       "203.0.113.30"},
      {"comment after the section", replaced(valid, "[Peer]", "[Peer] # the node"), true, "203.0.113.30"},
      // A text past the reader's bound is read by neither side.
      {"oversized", oversized, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VPNProtocolFactory::isValidWireGuardConfig(c.text), c.valid) << c.name;
    EXPECT_EQ(serverHost(c.text), c.host) << c.name;
  }
}

}  // namespace
}  // namespace korvel::app
