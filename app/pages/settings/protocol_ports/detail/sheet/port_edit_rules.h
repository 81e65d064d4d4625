#pragma once

// What the port edit sheet decides from the plan's checks, apart from any drawing: the
// popular ports it offers, whether a check and a chosen fix may be saved, and the port it
// suggests for the edited slot while another slot is in the way.
//
//   bool enabled = canSavePortEdit(check, fix, manualCheck);
//   std::vector<int> chips = popularPorts(ProtocolKind::wireguard, current);   // 443, 3478, ...
//   std::optional<int> other = conflictSuggestion(plan, kind, index, conflict);

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "app/services/port_plans/model/conflict_fix.h"
#include "app/services/port_plans/model/port_check.h"
#include "app/services/port_plans/model/port_plan.h"
#include "app/services/port_plans/model/port_slot.h"
#include "app/services/port_plans/model/protocol_kind.h"

namespace korvel::app {

// The number a port field holds: its digits read as a whole number; none for an empty
// field or one that holds anything but digits.
std::optional<int> portFieldNumber(std::string_view text);

// The ports offered as chips: the Draxo kind's own list, else a list for slots that carry
// UDP and one for the others.
std::vector<int> popularPorts(ProtocolKind kind, const PortSlot& current);

// A free port: always; a conflict: with a swap or a move of the other slot, or with a
// manual port whose own check is free; nothing else.
bool canSavePortEdit(const std::optional<PortCheck>& check, std::optional<ConflictFix> fix,
                     const std::optional<PortCheck>& manualCheck);

// The slot a conflict names (index 0 of the kind for a clash with its fallback ports); the
// new slot when the plan holds no such slot.
PortSlot conflictingSlot(const PortPlan& plan, const PortConflict& conflict);

// Another port for the edited slot: one the plan's rules find free, also clear of the other
// slot's place after a move when the conflict offers one.
std::optional<int> conflictSuggestion(const PortPlan& plan, ProtocolKind kind, std::size_t index,
                                      const PortConflict& conflict);

}  // namespace korvel::app
