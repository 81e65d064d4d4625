#include "app/pages/settings/protocol_ports/detail/sheet/port_edit_rules.h"

#include <cstdint>
#include <limits>
#include <variant>

#include "lib/text/number_text.h"

namespace korvel::app {

std::optional<int> portFieldNumber(std::string_view text) {
  const std::optional<std::uint64_t> value = text::wholeNumber(text);
  if (!value) return std::nullopt;
  // Far past any port either way: the rules refuse it as out of range.
  if (*value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(*value);
}

std::vector<int> popularPorts(ProtocolKind kind, const PortSlot& current) {
  if (kind == ProtocolKind::draxo) return {2083, 2087, 2096, 8443, 8880};
  if (current.carries(PortProto::udp)) return {443, 3478, 5349, 8443, 4433};
  return {443, 8443, 2053, 2083, 8080};
}

bool canSavePortEdit(const std::optional<PortCheck>& check, std::optional<ConflictFix> fix,
                     const std::optional<PortCheck>& manualCheck) {
  if (!check) return false;
  if (std::holds_alternative<PortFree>(*check)) return true;
  if (!std::holds_alternative<PortConflict>(*check) || !fix) return false;
  if (*fix == ConflictFix::manual) return manualCheck && std::holds_alternative<PortFree>(*manualCheck);
  return true;
}

PortSlot conflictingSlot(const PortPlan& plan, const PortConflict& conflict) {
  if (const std::optional<ProtocolPorts> entry = plan.of(conflict.kind)) return entry->slotOrNew(conflict.index);
  return PortSlot::newSlot();
}

std::optional<int> conflictSuggestion(const PortPlan& plan, ProtocolKind kind, std::size_t index,
                                      const PortConflict& conflict) {
  std::optional<PortSlot> avoid;
  if (conflict.movePort) avoid = conflictingSlot(plan, conflict).moveTo(*conflict.movePort);
  return plan.suggest(kind, index, avoid);
}

}  // namespace korvel::app
