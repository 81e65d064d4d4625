#pragma once

// PortChange: one slot that differs between an edited plan and the saved one. `before` is
// none for an added slot, `after` none for a removed one.

#include <optional>

#include "app/services/port_plans/model/port_slot.h"
#include "app/services/port_plans/model/protocol_kind.h"

namespace korvel::app {

struct PortChange {
  ProtocolKind kind = ProtocolKind::draxo;
  std::optional<PortSlot> before;
  std::optional<PortSlot> after;

  friend bool operator==(const PortChange&, const PortChange&) = default;
};

}  // namespace korvel::app
