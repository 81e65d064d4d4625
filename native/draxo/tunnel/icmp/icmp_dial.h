#pragma once

// The ICMP echo dial of a tunnel's flow dialer: the carrier pools offer one; any other
// dialer gives none (the tunnel then drops echo requests it would relay).

#include "lib/runtime/dialer.h"
#include "native/draxo/tunnel/icmp/icmp_echo.h"

#include <memory>

namespace korvel::core::tunnel {

IcmpDialFunc icmpDialOf(const std::shared_ptr<runtime::Dialer>& dialer);

}  // namespace korvel::core::tunnel
