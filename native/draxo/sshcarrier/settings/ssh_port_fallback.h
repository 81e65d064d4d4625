#pragma once

namespace korvel::core::draxo {

// The port fallback of a carrier dialler: the host's dialler may try several candidate
// ports for one node, and its connections (reached with Conn::as<PortFallback>()) or the
// dialler itself tell the SSH carrier whether a second dial of the same address could land
// on another port, and take note when the port just used went silent.
class PortFallback {
 public:
  virtual ~PortFallback() = default;

  // True when a later dial of the same address can use another port.
  virtual bool HasFallbackPorts() = 0;
  // The port just used stalled: the next dial of the address prefers another one. Safe
  // from any task, any number of times.
  virtual void MarkStalled() = 0;
};

}  // namespace korvel::core::draxo
