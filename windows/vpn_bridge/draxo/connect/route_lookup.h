#pragma once

// The system's best-route answers for one dotted IPv4 address, as the Draxo start and the
// channel's route check ask them.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/iphelper/iphelper_port.h"

namespace korvel::runner {

// The index of the interface the best route leaves by; 0 when the text does not parse or
// there is no route.
platform::win::InterfaceIndex BestInterfaceForIpv4(platform::win::IpHelperPort& ip, std::string_view address);
// The LUID of the best route's interface; 0 on failure.
platform::win::InterfaceLuid BestRouteInterfaceLuid(platform::win::IpHelperPort& ip, std::string_view address);

struct BestIpv4Route {
  bool found = false;
  platform::win::InterfaceIndex index = 0;
  std::string nextHop;  // empty: on-link
};
// Not found when the text does not parse, there is no route or its interface has no index.
BestIpv4Route BestIpv4RouteTo(platform::win::IpHelperPort& ip, std::string_view address);

}  // namespace korvel::runner
