#pragma once

// PortCheck: what stands in the way of moving a slot to a typed port. One of:
// - PortUnchanged: the port is the slot's current first port;
// - PortRefused: the port may not be used (`reason`; `service`, the service that holds it,
//   when one does);
// - PortConflict: another protocol's slot (`kind`, `index`) or one of its fallback ports
//   (`fallback`, index 0) is in the way, with the port a swap would give the other slot and
//   a free port it could move to (each none when not offered);
// - PortFree: the port can be taken.
//
//   PortCheck result = plan.check(ProtocolKind::wireguard, 0, 443);
//   if (const auto* conflict = std::get_if<PortConflict>(&result)) offer(conflict->swapPort, conflict->movePort);

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "app/services/port_plans/model/port_refusal.h"
#include "app/services/port_plans/model/protocol_kind.h"

namespace korvel::app {

struct PortUnchanged {
  friend bool operator==(const PortUnchanged&, const PortUnchanged&) = default;
};

struct PortRefused {
  PortRefusal reason = PortRefusal::outOfRange;
  std::optional<std::string> service;

  friend bool operator==(const PortRefused&, const PortRefused&) = default;
};

struct PortConflict {
  bool fallback = false;
  ProtocolKind kind = ProtocolKind::draxo;
  std::size_t index = 0;
  std::optional<int> swapPort;
  std::optional<int> movePort;

  friend bool operator==(const PortConflict&, const PortConflict&) = default;
};

struct PortFree {
  friend bool operator==(const PortFree&, const PortFree&) = default;
};

using PortCheck = std::variant<PortUnchanged, PortRefused, PortConflict, PortFree>;

}  // namespace korvel::app
