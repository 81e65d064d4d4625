#pragma once

// OtherVpnDetection: whether another VPN is present on the machine, as the test drive's
// start request carries it ("other_vpn": {"detected", "kind" only when detected}). Only two
// values occur: not detected {false, none} and detected {true, "transport_vpn"}.

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct OtherVpnDetection {
  static constexpr const char* kTransportVpn = "transport_vpn";

  bool detected = false;
  std::optional<std::string> kind;

  static OtherVpnDetection none() { return {}; }
  static OtherVpnDetection transportVpn() { return {true, kTransportVpn}; }

  // {"detected": bool, "kind": text only when detected}.
  json::Json toJson() const;

  // Reads as whether another VPN was found.
  operator bool() const { return detected; }  // NOLINT(google-explicit-constructor)
  friend bool operator==(const OtherVpnDetection&, const OtherVpnDetection&) = default;
};

}  // namespace korvel::app
