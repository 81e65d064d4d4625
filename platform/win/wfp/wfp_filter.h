#pragma once

// The filtering platform's filters as the runner adds them: a layer, a terminating action, an
// 8-bit weight and conditions on the connection's fields.
//
//   WfpFilter dns{.displayName = "no DNS around the tunnel", .layer = WfpLayer::aleAuthConnectV4,
//                 .action = WfpAction::block, .weight = 14,
//                 .conditions = {{WfpField::ipRemotePort, WfpMatch::equal, std::uint16_t{53}}}};
//
// Conditions on one field are alternatives (any may match); conditions on different fields
// must all hold. A filter without conditions matches every connection of its layer. No
// sublayer, provider or filter key is ever given: every filter lies in the default sublayer.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/win/net/interface_luid.h"

namespace korvel::platform::win {

// The ALE authorisation layers: outbound connects and inbound accepts, per IP version.
enum class WfpLayer : std::uint8_t {
  aleAuthConnectV4,     // FWPM_LAYER_ALE_AUTH_CONNECT_V4
  aleAuthConnectV6,     // FWPM_LAYER_ALE_AUTH_CONNECT_V6
  aleAuthRecvAcceptV4,  // FWPM_LAYER_ALE_AUTH_RECV_ACCEPT_V4
  aleAuthRecvAcceptV6,  // FWPM_LAYER_ALE_AUTH_RECV_ACCEPT_V6
};

constexpr bool isIpv6Layer(WfpLayer layer) {
  return layer == WfpLayer::aleAuthConnectV6 || layer == WfpLayer::aleAuthRecvAcceptV6;
}

// Both are terminating.
enum class WfpAction : std::uint8_t { permit, block };

enum class WfpField : std::uint8_t {
  ipRemotePort,      // FWPM_CONDITION_IP_REMOTE_PORT: std::uint16_t
  ipLocalPort,       // FWPM_CONDITION_IP_LOCAL_PORT: std::uint16_t
  ipProtocol,        // FWPM_CONDITION_IP_PROTOCOL: std::uint8_t (6 TCP, 17 UDP)
  ipLocalInterface,  // FWPM_CONDITION_IP_LOCAL_INTERFACE: InterfaceLuid
  flags,             // FWPM_CONDITION_FLAGS: std::uint32_t, kWfpConditionFlag* bits
  aleAppId,          // FWPM_CONDITION_ALE_APP_ID: WfpAppId
  ipRemoteAddress,   // FWPM_CONDITION_IP_REMOTE_ADDRESS: on IPv4 layers std::uint32_t (host
                     // order) or WfpV4AddrMask; on IPv6 layers WfpV6Address or WfpV6AddrMask
};

enum class WfpMatch : std::uint8_t {
  equal,        // FWP_MATCH_EQUAL (for an address with a mask: the masked addresses are equal)
  flagsAllSet,  // FWP_MATCH_FLAGS_ALL_SET: every bit of the value is set (flags field only)
};

// FWP_CONDITION_FLAG_IS_LOOPBACK: the connection goes over the loopback interface.
inline constexpr std::uint32_t kWfpConditionFlagIsLoopback = 0x00000001;

// An application id as the filtering platform derives it from a program's file name.
struct WfpAppId {
  std::string id;
  friend bool operator==(const WfpAppId&, const WfpAppId&) = default;
};

// FWP_V4_ADDR_MASK: address and mask in host byte order (10.0.0.0/8 is 0x0A000000, 0xFF000000).
struct WfpV4AddrMask {
  std::uint32_t address = 0;
  std::uint32_t mask = 0;
  friend bool operator==(const WfpV4AddrMask&, const WfpV4AddrMask&) = default;
};

// FWP_BYTE_ARRAY16: an IPv6 address, network byte order.
using WfpV6Address = std::array<std::uint8_t, 16>;

// FWP_V6_ADDR_MASK: an IPv6 address and a prefix length of 0 to 128.
struct WfpV6AddrMask {
  WfpV6Address address{};
  std::uint8_t prefixLength = 0;
  friend bool operator==(const WfpV6AddrMask&, const WfpV6AddrMask&) = default;
};

using WfpValue = std::variant<std::uint8_t, std::uint16_t, std::uint32_t, InterfaceLuid, WfpAppId, WfpV4AddrMask,
                              WfpV6Address, WfpV6AddrMask>;

struct WfpCondition {
  WfpField field = WfpField::ipRemotePort;
  WfpMatch match = WfpMatch::equal;
  WfpValue value;
  friend bool operator==(const WfpCondition&, const WfpCondition&) = default;
};

struct WfpFilter {
  std::string displayName;
  WfpLayer layer = WfpLayer::aleAuthConnectV4;
  WfpAction action = WfpAction::block;
  // The FWP_UINT8 weight: the weight range 0 to 15; a higher range wins.
  std::uint8_t weight = 0;
  std::vector<WfpCondition> conditions;
  friend bool operator==(const WfpFilter&, const WfpFilter&) = default;
};

}  // namespace korvel::platform::win
