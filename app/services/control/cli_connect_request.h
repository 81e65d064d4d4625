#pragma once

// CliConnectRequest: the parameters of "connect" once the router has checked them.

#include <optional>
#include <string>

namespace korvel::app {

struct CliConnectRequest {
  // The service's id or a part of its name.
  std::optional<std::string> service;
  // A protocol's backend name or alias.
  std::optional<std::string> protocol;
  // A whole tunnel profile to raise instead of a service.
  std::optional<std::string> configText;
  // "auto", "d1" or "d2".
  std::optional<std::string> draxoMode;
  // Reply once the tunnel is up or has failed, instead of at once.
  bool wait = false;

  friend bool operator==(const CliConnectRequest&, const CliConnectRequest&) = default;
};

}  // namespace korvel::app
