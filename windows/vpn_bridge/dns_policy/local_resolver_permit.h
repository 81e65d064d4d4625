#pragma once

// The one exception to the DNS block for traffic around the tunnel: the runner's own
// program may still ask resolvers in private and link-local IPv4 ranges (a router's or a
// domain controller's), so local names keep resolving for it.
//
//   const auto result = AddLocalResolverPermit(wfp, identity, engine, WfpLayer::aleAuthConnectV4);

#include <cstdint>

#include "platform/win/identity/identity_port.h"
#include "platform/win/wfp/wfp_port.h"

namespace korvel::runner::dns_policy {

// The longest program path the lookup takes, in UTF-16 units with its terminator.
inline constexpr std::size_t kProgramPathCapacity = 520;

// Adds the permit to the layer for the running program. 0 on success; 3 when the program's
// path cannot be read or is too long; the application id lookup's error, or 1168 when it
// gives no id; else the add's result.
std::uint32_t AddLocalResolverPermit(platform::win::WfpPort& wfp, const platform::win::IdentityPort& identity,
                                     platform::win::WfpEngine engine, platform::win::WfpLayer layer);

}  // namespace korvel::runner::dns_policy
