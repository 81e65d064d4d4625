#pragma once

// The filtering platform's verdict on one connection: of the filters in force on the
// connection's layer whose conditions it meets, the one with the highest weight decides.
//
//   WfpConnection dns{.layer = WfpLayer::aleAuthConnectV4, .appPath = "C:\\Windows\\System32\\svchost.exe",
//                     .localInterface = wifi, .remoteAddress = *IpAddress::parse("8.8.8.8"),
//                     .remotePort = 53};
//   evaluateFilters(filters, dns).action;     // WfpAction::block
//
// Every filter lies in the one default sublayer, so weight alone orders them, whichever
// session added them. At equal weight a block wins: Windows gives no order between filters
// of one weight range that a caller could rely on, so the stricter answer is taken. When
// no filter matches, the connection is permitted (the layer's default).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/toolkit/io/net/ip_address.h"
#include "platform/win/wfp/wfp_filter.h"

namespace korvel::platform::win {

struct WfpConnection {
  WfpLayer layer = WfpLayer::aleAuthConnectV4;
  // The program's file path; empty for a connection without an application id.
  std::string appPath;
  InterfaceLuid localInterface;
  // Of the layer's IP version; an address of the other version meets no address condition.
  toolkit::io::net::IpAddress remoteAddress;
  std::uint16_t remotePort = 0;
  std::uint16_t localPort = 0;
  std::uint8_t ipProtocol = 17;
  bool loopback = false;
};

// A filter in force, with the id the engine gave it.
struct WfpActiveFilter {
  std::uint64_t id = 0;
  WfpFilter filter;
};

struct WfpVerdict {
  WfpAction action = WfpAction::permit;
  // The deciding filter; none when no filter matched.
  std::optional<std::uint64_t> filterId;
  std::string filterName;
  friend bool operator==(const WfpVerdict&, const WfpVerdict&) = default;
};

// The application id of a program's file name, as both the engine and a connection derive it.
WfpAppId wfpAppIdForPath(std::string_view path);

// Whether the connection meets every condition of the filter (and is on its layer).
bool wfpFilterMatches(const WfpFilter& filter, const WfpConnection& connection);

WfpVerdict evaluateFilters(std::span<const WfpActiveFilter> filters, const WfpConnection& connection);

}  // namespace korvel::platform::win
