#pragma once

// OtherVpnDetector: tells from the names of the machine's network interfaces whether
// another VPN's adapter is among them. The test drive asks before a trial starts (its own
// tunnel's adapter does not count); the latency cache asks so that latencies measured
// through a tunnel are not taken for the physical network's.
//
//   bool tunnel = OtherVpnDetector::classify({"eth0", "wg-home", "tailscale0"});   // detected
//   OtherVpnDetector detector({.ownTunnelActive = nativeTrialUp});
//   OtherVpnDetection d = co_await detector.detect();

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/other_vpn_detection.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class OtherVpnDetector {
 public:
  struct Sources {
    // Whether the test drive's own tunnel is up; empty, or failing: not up.
    std::function<toolkit::async::Future<bool>()> ownTunnelActive;
    // The interface names; empty: systemInterfaceNames.
    std::function<toolkit::async::Future<std::vector<std::string>>()> interfaceNames;
  };

  explicit OtherVpnDetector(Sources sources = {});

  // Not detected while the own tunnel is up; else classify of the interface names. Never
  // fails: any failure on the way answers not detected.
  toolkit::async::Future<OtherVpnDetection> detect() const;

  // Detected when any name, lower-cased, contains "wintun", "tap-windows", "wireguard",
  // "openvpn", "tailscale" or "nordlynx", or the word "vpn" standing alone (no letter,
  // digit or "_" joined to it). Never fails.
  static OtherVpnDetection classify(const std::vector<std::string>& interfaceNames);
  static bool isVpnAdapterName(std::string_view name);

  // The names of the interfaces that have an address other than loopback and link-local
  // ones, in the system's order; fails when the system cannot list them.
  static toolkit::async::Future<std::vector<std::string>> systemInterfaceNames();

 private:
  static toolkit::async::Task<OtherVpnDetection> detectTask(Sources sources);
  Sources _sources;
};

}  // namespace korvel::app
