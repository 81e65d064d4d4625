#pragma once

// The routers a tunnel start makes: the configured one, which carries the user's DNS
// overrides and is handed to the split dialer, and the one the tunnel keeps for its flows.
//
//   auto configured = configuredLocalRouter(rt, protector, physical, featuresText, facts);
//   if (!configured) return configured.error();           // the start fails
//   tunnel.localNet = tunnelLocalRouter(rt, *configured, protector, physical, facts);

#include "lib/runtime/dialer.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/localnet/local_net_router.h"
#include "native/draxo/netplatform/socket_protector.h"

#include <memory>
#include <string_view>

namespace korvel::core::localnet {

// What the routers need to know of the start's verified profile.
struct localRouterProfile {
  bool freeProfile = false;    // "profile_type" is "free"
  bool companyDevice = false;  // the device id marks a company device
};

// None (and no error) without a protector, for a free profile or for a company device;
// otherwise the router over the protector with the "local_dns" member of the feature
// document. Errors: the overrides' parse errors (the start fails with them).
runtime::Result<std::shared_ptr<localNetworkRouter>> configuredLocalRouter(
    runtime::Runtime& rt, std::shared_ptr<netplatform::SocketProtector> protector,
    std::shared_ptr<runtime::Dialer> physical, std::string_view features, const localRouterProfile& profile);

// The tunnel's own router: the configured one when there is one; else, with a protector,
// a plain router without overrides. A company device gets none at all: its private
// addresses and local names follow the split plan through the tunnel.
std::shared_ptr<localNetworkRouter> tunnelLocalRouter(runtime::Runtime& rt,
                                                      std::shared_ptr<localNetworkRouter> configured,
                                                      std::shared_ptr<netplatform::SocketProtector> protector,
                                                      std::shared_ptr<runtime::Dialer> physical,
                                                      const localRouterProfile& profile);

}  // namespace korvel::core::localnet
