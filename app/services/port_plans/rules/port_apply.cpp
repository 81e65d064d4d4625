// PortPlan::apply: the plan after the user moves a slot, with the fix the user chose for a
// conflict applied to the other slot.

#include <variant>

#include "app/services/port_plans/model/port_plan.h"

namespace korvel::app {

PortPlan PortPlan::apply(ProtocolKind kind, std::size_t index, int port, std::optional<ConflictFix> fix,
                         std::optional<int> manualPort) const {
  if (find(kind) == nullptr) return *this;
  const PortCheck result = check(kind, index, port);
  PortPlan moved = withSlotMoved(kind, index, port);
  const auto* conflict = std::get_if<PortConflict>(&result);
  if (conflict == nullptr || !fix) return moved;
  std::optional<int> otherPort;
  switch (*fix) {
    case ConflictFix::swap:
      otherPort = conflict->swapPort;
      break;
    case ConflictFix::moveOther:
      otherPort = conflict->movePort;
      break;
    case ConflictFix::manual:
      otherPort = manualPort;
      break;
  }
  if (!otherPort) return moved;
  return moved.withSlotMoved(conflict->kind, conflict->index, *otherPort);
}

}  // namespace korvel::app
