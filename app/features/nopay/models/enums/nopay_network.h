#pragma once

// NopayNetwork: the network-type word the start and connect bodies carry.
//
//   NopayNetwork::forStart("wifi") == "wifi";   NopayNetwork::forStart("WIFI") == "unknown"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

struct NopayNetwork {
  // "wifi", "cellular", "ethernet" and "unknown" pass unchanged; anything else, or none,
  // gives "unknown".
  static std::string forStart(std::optional<std::string_view> word);
};

}  // namespace korvel::app
