#pragma once

// RouteRecord: one route a tunnel driver added and deletes when it goes down. The driver
// owns its list; the bridge keeps the lists among its fields.

#include <string>

#include "platform/win/net/interface_luid.h"

namespace korvel::runner::routes {

struct RouteRecord {
  platform::win::InterfaceLuid luid = 0;
  std::string prefix;   // "10.0.0.0/8"
  std::string nextHop;  // empty: on-link
  friend bool operator==(const RouteRecord&, const RouteRecord&) = default;
};

}  // namespace korvel::runner::routes
