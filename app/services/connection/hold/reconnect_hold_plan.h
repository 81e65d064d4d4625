#pragma once

// ReconnectHoldPlan: what one arm of the firewall hold asks of the runner.
//
//   ReconnectHoldPlan plan{.allowDns = true, .engine = "wireguard", .nodes = {"198.51.100.7"}};

#include <optional>
#include <string>
#include <vector>

namespace korvel::app {

struct ReconnectHoldPlan {
  // Let DNS through the system resolver: the new tunnel's endpoint names still need it.
  bool allowDns = false;
  // The engine word of the protocol ("draxo", "wireguard", "xray", ...); none: not sent.
  std::optional<std::string> engine;
  // The app must reach the backend while the tunnel is away.
  bool excludeSelf = false;
  std::vector<std::string> excludedApps;
  // The node addresses the hold lets through.
  std::vector<std::string> nodes;

  friend bool operator==(const ReconnectHoldPlan&, const ReconnectHoldPlan&) = default;
};

}  // namespace korvel::app
