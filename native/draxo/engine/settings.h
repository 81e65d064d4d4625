#pragma once

// What a started engine tells its caller about the tunnel: the node addresses it dials and
// the profile's tunnel settings, reported exactly as the profile gives them (the caller
// applies its own defaults and bounds), and the adapter's LUID.

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::core::engine {

struct Settings {
  std::vector<std::string> Carriers;  // node addresses, canonical IP texts
  std::string TunnelIPv6;             // empty when the profile has none
  std::int64_t MTU = 0;               // 0 when the profile has none
  std::vector<std::string> DNS;
  std::uint64_t LUID = 0;             // 0 until an adapter exists

  // The blank-separated description of the start reply:
  //   carriers=a,b[ tunnel6=x][ mtu=n][ dns=d1,d2][ luid=n]
  // "carriers=" is always written; the others only when they hold something.
  std::string Describe() const;

  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace korvel::core::engine
