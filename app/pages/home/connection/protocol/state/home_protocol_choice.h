#pragma once

// HomeProtocolChoice: what the protocol pill chooses from. The protocol catalog's services
// (those it lists, those without IPv6) and the last automatic switch reported, so that one
// is reported once (connection/protocol/home_protocol*.cpp).

#include <optional>
#include <set>
#include <string>

namespace korvel::app {

struct HomeProtocolChoice {
  std::optional<std::string> _lastAutoProtocolSwitch;
  std::set<std::string> _catalogAvailableIds;
  std::set<std::string> _catalogIpv6UnsupportedIds;
};

}  // namespace korvel::app
