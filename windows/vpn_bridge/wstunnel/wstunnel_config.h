#pragma once

// The "config" of "wstunnelConnect": a JSON object with the server's WebSocket URL
// ("wsUrl"), the UDP target the server forwards to ("remoteUdpTarget") and the local UDP
// port ("localPort", a bare JSON number 1 to 65535), and the client arguments made of it.
//
//   auto config = ReadWstunnelConfig(R"({"wsUrl":"wss://a.example/t","remoteUdpTarget":"10.0.0.1:51820","localPort":51821})");
//   WstunnelClientArguments(*config) == {"client", "-L",
//       "udp://127.0.0.1:51821:10.0.0.1:51820?timeout_sec=0", "wss://a.example/t"}
//
// The text goes through the bounded JSON reader; a text it refuses, a member missing,
// empty or of another type, or a port out of range gives none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::runner::wstunnel {

inline constexpr std::size_t kMaxConfigBytes = 64 * 1024;

struct WstunnelConfig {
  std::string wsUrl;
  std::string remoteUdpTarget;
  std::uint16_t localPort = 0;
};

std::optional<WstunnelConfig> ReadWstunnelConfig(std::string_view text);

// The arguments after the program, each passed on as one argument whatever it holds.
std::vector<std::string> WstunnelClientArguments(const WstunnelConfig& config);

}  // namespace korvel::runner::wstunnel
