#pragma once

// HomeSwitchState: a switch of the live tunnel (to another protocol, or a move to another
// service) and what its failed stop left. The running switch and its sequence, the stop the
// power button asked for, and the stop-failed error with the target it names
// (connection/protocol/home_switch*.cpp, connection/home_move_service.cpp).

#include <optional>
#include <string>

#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

struct HomeSwitchState {
  bool _switching = false;
  int _switchSeq = 0;
  bool _switchStopRequested = false;
  std::optional<std::string> _switchStopError;
  // The texts of a switch whose stop failed: of a protocol switch, of a move to another service.
  static constexpr const char* kProtocolSwitchStopFailed = "protocol_switch_stop_failed";
  static constexpr const char* kServiceSwitchStopFailed = "service_switch_stop_failed";
  std::string _switchStopFailedKey = kProtocolSwitchStopFailed;
  std::optional<VPNProtocolType> _switchStopProtocol;
  std::optional<VPNProtocolType> _switchStopFromProtocol;
  std::optional<std::string> _switchStopServiceId;
  bool _switchErrorTunnelDown = false;

  // A switch's stop begins: the target it names (a protocol, or the service a move goes to),
  // the protocol running now and the text its failure shows.
  void _beginSwitchStop(std::optional<VPNProtocolType> protocol, std::optional<std::string> serviceId);
  // The stop failed: its text becomes the switch error, not yet seen replaced.
  void _noteSwitchStopFailed();
  // The target of the failed stop runs now (the moved-to service, or the switched-to protocol).
  bool _stopFailedTargetReached() const;
};

}  // namespace korvel::app
