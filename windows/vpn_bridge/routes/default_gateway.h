#pragma once

// The physical default gateway, and its repair: a machine whose IPv4 default route was lost
// (a tunnel that crashed with its routes half undone) gets it back from the gateways its
// adapters keep in the registry.
//
//   std::string gateway;
//   FindDefaultGateway(ip, registry, gateway);    // "192.168.1.1", or restored, or empty
//   RestoreMissingDefaultGatewayRoutes(ip, registry, &gateway);

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/registry/registry_port.h"

namespace korvel::runner::routes {

// Whether the operation that asked was cancelled; empty: it cannot be.
using CancelCheck = std::function<bool()>;

inline constexpr std::uint32_t kGatewayDone = 0;
inline constexpr std::uint32_t kGatewayCancelled = 2;
inline constexpr std::uint32_t kGatewayTableUnreadable = 5;

// 0 with the gateway of the physical default route (PhysicalDefaultRoute: never a tunnel's
// or this product's adapter's, never a down interface's), empty when it has none and none
// could be restored; or the route table's error.
std::uint32_t FindDefaultGateway(platform::win::IpHelperPort& ip, platform::win::RegistryPort& registry,
                                 std::string& gateway);
std::string DetectDefaultGateway(platform::win::IpHelperPort& ip, platform::win::RegistryPort& registry,
                                 std::uint32_t* status = nullptr, const CancelCheck& cancelled = {});
std::string DetectDefaultGatewayText(platform::win::IpHelperPort& ip, platform::win::RegistryPort& registry);

// With no IPv4 default route with a gateway: for each interface that carries a network of
// its own (up, neither a loopback nor of a tunnel type, not ours) whose TCP/IP key
// names a gateway ("DefaultGateway", else "DhcpDefaultGateway"), "0.0.0.0/0" via it with
// metric 0. The gateway output names the restored interface of the lowest metric. True when
// a route was made.
bool RestoreMissingDefaultGatewayRoutes(platform::win::IpHelperPort& ip, platform::win::RegistryPort& registry,
                                        std::string* gateway = nullptr);

// The first IPv4 address other than 0.0.0.0 in a REG_SZ or REG_MULTI_SZ value, keeping only
// the printable ASCII of each string; empty when there is none.
std::string ReadRegistryGateway(const platform::win::RegistryPort& registry, const std::string& key,
                                const std::string& name);

}  // namespace korvel::runner::routes
