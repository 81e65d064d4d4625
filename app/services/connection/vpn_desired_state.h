#pragma once

// VpnDesiredState: the service and protocol the user wants up. Both are set while the user
// wants the tunnel (the tray's status poll gives a drop its grace period only then) and kept
// in the preferences "vpn.desired.service_id", "vpn.desired.protocol" and
// "vpn.desired.since_ms".

#include <optional>
#include <string>

#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class VpnDesiredState {
 public:
  static constexpr const char* kServiceIdKey = "vpn.desired.service_id";
  static constexpr const char* kProtocolKey = "vpn.desired.protocol";
  static constexpr const char* kSinceKey = "vpn.desired.since_ms";

  // Clears the remembered service and protocol at once and removes the three preferences in
  // that order; true when a desired service was remembered. A preference failure logs
  // "VpnDesiredState.forget(<reason>): <error>" and answers false.
  static toolkit::async::Future<bool> forget(std::string reason);

  static bool wanted() { return desiredServiceId.has_value() && desiredProtocol.has_value(); }

  static std::optional<std::string> desiredServiceId;
  static std::optional<VPNProtocolType> desiredProtocol;
};

}  // namespace korvel::app
