#pragma once

// VpnPortLadder: the ports an obfuscated WireGuard ("korvel") connect climbs. Its nodes
// listen on several ports; when a start shows no handshake on one, the next start rewrites
// the configuration's endpoint to the next port. The port that worked is remembered per
// service under "vpn.port.korvel.<service id>" and becomes the first rung next time.
//
//   std::optional<int> p = VpnPortLadder::endpointPortOf(config);      // Endpoint = h:51820
//   std::vector<int> rungs = VpnPortLadder::order(*p, co_await VpnPortLadder::rememberedPort(id));
//   std::string next = VpnPortLadder::withEndpointPort(config, rungs[1]);
//
// An endpoint line is an "Endpoint" entry as the one configuration reader (lib/wgconf) reads
// it, in any section: the key in any case, blanks, carriage returns and comments aside. The
// port of a value: after "]:" for a bracketed address, else after the one ":" of a host and
// port (an unbracketed IPv6 address has none).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class VpnPortLadder {
 public:
  static constexpr int kMaxRungs = 3;
  // The fixed candidates, in order.
  static const std::vector<int>& candidatePorts();

  static std::optional<int> endpointPortOf(std::string_view config);
  // Every endpoint line with a port gets `port`; everything else of the text stays as it is.
  static std::string withEndpointPort(std::string_view config, int port);
  // The remembered port (1 to 65535), the configuration's port (1 to 65535), then the fixed
  // candidates, without repeats, at most three.
  static std::vector<int> order(std::optional<int> configPort, std::optional<int> rememberedPort);

  static toolkit::async::Future<std::optional<int>> rememberedPort(std::string serviceId);
  // Writes in the background; a failure logs "[VpnPortLadder] could not remember <port>: <error>".
  static void remember(std::string serviceId, int port);

  static std::optional<std::string> _endpointValueOf(std::string_view line);
  static std::optional<std::size_t> _portIndexOf(std::string_view value);
  static std::string _prefKey(const std::string& serviceId);
};

}  // namespace korvel::app
