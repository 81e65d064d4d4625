#pragma once

// The interface of the machine's physical network: the link of the best IPv4 default route
// of the main table by the shared rule (lib/netif's choosePhysicalRoute), so a tunnel's
// default route, however cheap, and this product's own links ("korvel..." by name) are
// never taken. Read from the kernel of the calling thread's network namespace.
//
//   std::optional<unsigned> index = PhysicalLinkIndex();   // none: no physical network

#include <optional>

namespace korvel::runner::bypass {

std::optional<unsigned> PhysicalLinkIndex();

}  // namespace korvel::runner::bypass
