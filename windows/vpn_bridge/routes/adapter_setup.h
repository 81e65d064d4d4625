#pragma once

// Addressing and tuning a tunnel's adapter.
//
//   SetInterfaceMtuAndMetric(ip, tun, 1420, 1);
//   SetInterfaceIpv4Address(ip, tun, "10.8.0.2", 32);   // its only IPv4 address now

#include <cstdint>
#include <string_view>

#include "platform/win/iphelper/iphelper_port.h"

namespace korvel::runner::routes {

// The IPv4 MTU and a fixed metric (the automatic metric off).
std::uint32_t SetInterfaceMtuAndMetric(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid luid,
                                       std::uint32_t mtu, std::uint32_t metric);
// Deletes every other IPv4 address of the interface (another address, or the same one with
// another prefix length) and creates the wanted one when it is missing.
std::uint32_t SetInterfaceIpv4Address(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid luid,
                                      std::string_view address, std::uint8_t prefixLength);

}  // namespace korvel::runner::routes
