#pragma once

// What the simulated wireguard.exe does to the host, for tests that want its tunnel to come
// and go: an install plays the tunnel service "WireGuardTunnel$KorvelVPN" from start
// pending to running and makes the adapter "KorvelVPN"; an uninstall stops and removes the
// service and takes the adapter away. The obfuscated variant's amneziawg.exe does the same
// with "AmneziaWGTunnel$KorvelVPN-AWG" and the adapter "KorvelVPN-AWG". The times are
// scripted:
//
//   SimWireGuardTool wireguard(host);                       // tools.install() first
//   SimWireGuardTool awg(host, SimTunnelTool::amneziawg);
//   wireguard.script({.adapterAfter = std::nullopt});       // no adapter appears
//   wireguard.script({.uninstallRemoves = false});          // the tunnel outlives an uninstall
//   wireguard.adapter();                                    // its LUID while it exists, else 0
//
// The effects stay registered while the object lives; it must outlive the tool calls.

#include <chrono>
#include <mutex>
#include <optional>

#include "lib/time/clock.h"
#include "platform/win/net/interface_luid.h"

namespace korvel::platform::win::sim {

class SimHost;

struct SimWireGuardTimes {
  // From the install call: the service becomes start pending, then running after this.
  time::Duration runningAfter = std::chrono::milliseconds(600);
  // From the install call; nullopt: the adapter never appears.
  std::optional<time::Duration> adapterAfter = std::chrono::milliseconds(300);
  // From the uninstall call: the service is stop pending, then removed after this.
  time::Duration removedAfter = std::chrono::milliseconds(300);
  // false: an uninstall leaves the service and the adapter as they are (a tool that fails).
  bool uninstallRemoves = true;
};

enum class SimTunnelTool { wireguard, amneziawg };

class SimWireGuardTool {
 public:
  explicit SimWireGuardTool(SimHost& host, SimTunnelTool tool = SimTunnelTool::wireguard);
  ~SimWireGuardTool();
  SimWireGuardTool(const SimWireGuardTool&) = delete;
  SimWireGuardTool& operator=(const SimWireGuardTool&) = delete;

  void script(SimWireGuardTimes times);
  InterfaceLuid adapter() const;

 private:
  void installed();
  void uninstalled();
  void removeAdapterLocked();

  SimHost& _host;
  const SimTunnelTool _tool;
  mutable std::mutex _mutex;
  SimWireGuardTimes _times;
  InterfaceLuid _adapter = 0;
  std::optional<std::uint64_t> _adapterWake;
};

}  // namespace korvel::platform::win::sim
