#pragma once

// InterfaceLuid: a network interface's locally unique identifier, the 64-bit value by which
// the IP helper, the interface DNS settings and the filtering platform's local-interface
// condition name one interface. 0 names none.
//
//   InterfaceLuid tunnel = 0x0006'0000'0100'0000;   // the IP helper makes them: makeLuid

#include <cstdint>

namespace korvel::platform::win {

using InterfaceLuid = std::uint64_t;

}  // namespace korvel::platform::win
