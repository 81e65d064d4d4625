#pragma once

// NopayTunnelOutcome: how one tunnel start ended, as the route picker reports it.
//
//   ok              the tunnel is up and connected
//   ms              what the start took, without the time spent on a permission prompt
//   errStage        "tunnel_start", "permission" or "handshake" (none when ok)
//   errCode         the runner's code, the app's own ("CONNECT_CANCELLED", "unsupported",
//                   "tunnel_failed") or "timeout", "os_denied", "sysext_approval",
//                   "sysext_location"
//   osCode          the operating system's error number, where one came
//   granted         whether a permission prompt was answered yes (none: no prompt known)
//   permissionTime  the time counted as waiting on a permission prompt

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

struct NopayTunnelOutcome {
  static constexpr const char* kStageTunnelStart = "tunnel_start";
  static constexpr const char* kStagePermission = "permission";
  static constexpr const char* kStageHandshake = "handshake";

  bool ok = false;
  std::int64_t ms = 0;
  std::optional<std::string> errStage;
  std::optional<std::string> errCode;
  std::optional<std::int32_t> osCode;
  std::optional<bool> granted;
  time::Duration permissionTime{0};

  friend bool operator==(const NopayTunnelOutcome&, const NopayTunnelOutcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const NopayTunnelOutcome& o) {
    return out << "NopayTunnelOutcome(ok=" << o.ok << " ms=" << o.ms << " stage=" << o.errStage.value_or("-")
               << " code=" << o.errCode.value_or("-") << " os=" << (o.osCode ? std::to_string(*o.osCode) : "-")
               << " granted=" << (o.granted ? (*o.granted ? "true" : "false") : "-")
               << " permission_ms=" << std::chrono::duration_cast<std::chrono::milliseconds>(o.permissionTime).count()
               << ")";
  }
};

}  // namespace korvel::app
