#pragma once

// EngineMethods: the methods of the runner's "com.korvelvpn.vpn" that start, read and stop
// one protocol kind's tunnel. Kinds without an engine the runner brings up have none.
//
//   std::optional<EngineMethods> m = engineMethodsFor(VPNProtocolType::softether);
//   m->connect;     // "openvpnConnect": SoftEther profiles run through OpenVPN
//   m->status;      // "status": the bridge's shared engine state

#include <optional>
#include <string_view>

#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

struct EngineMethods {
  std::string_view connect;
  std::string_view status;
  std::string_view disconnect;
};

std::optional<EngineMethods> engineMethodsFor(VPNProtocolType type);

}  // namespace korvel::app
