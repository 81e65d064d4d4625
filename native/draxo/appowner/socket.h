#pragma once

#include <cstdint>

#include "lib/netstack/ip/ip_address.h"

namespace korvel::core::appowner {

inline constexpr int protoTCP = 6;
inline constexpr int protoUDP = 17;

struct Endpoint {
  netstack::IpAddress address;
  std::uint16_t port = 0;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// One row of an owner table.
struct Socket {
  int Proto = protoTCP;
  Endpoint Local;
  Endpoint Remote;  // empty (0.0.0.0:0) for UDP rows
  std::uint32_t PID = 0;
};

}  // namespace korvel::core::appowner
