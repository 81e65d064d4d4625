#include "app/services/port_plans/model/port_plan.h"

#include <algorithm>

namespace korvel::app {

const ProtocolPorts* PortPlan::find(ProtocolKind kind) const {
  auto it = std::find_if(protocols.begin(), protocols.end(), [kind](const ProtocolPorts& e) { return e.kind == kind; });
  return it == protocols.end() ? nullptr : &*it;
}

std::optional<ProtocolPorts> PortPlan::of(ProtocolKind kind) const {
  const ProtocolPorts* entry = find(kind);
  if (entry == nullptr) return std::nullopt;
  return *entry;
}

std::vector<PortChange> PortPlan::diff(const PortPlan& saved) const {
  std::vector<PortChange> changes;
  static const std::vector<PortSlot> kNone;
  for (const ProtocolPorts& entry : protocols) {
    const ProtocolPorts* before = saved.find(entry.kind);
    const std::vector<PortSlot>& old = before != nullptr ? before->currentSlots : kNone;
    for (std::size_t k = 0; k < entry.currentSlots.size(); ++k) {
      if (k >= old.size()) {
        changes.push_back({entry.kind, std::nullopt, entry.currentSlots[k]});
      } else if (!(old[k] == entry.currentSlots[k])) {
        changes.push_back({entry.kind, old[k], entry.currentSlots[k]});
      }
    }
    for (std::size_t k = entry.currentSlots.size(); k < old.size(); ++k) changes.push_back({entry.kind, old[k], std::nullopt});
  }
  return changes;
}

PortPlan PortPlan::replace(const ProtocolPorts& entry) const {
  PortPlan edited = *this;
  auto it = std::find_if(edited.protocols.begin(), edited.protocols.end(),
                         [&](const ProtocolPorts& e) { return e.kind == entry.kind; });
  if (it != edited.protocols.end()) *it = entry;
  return edited;
}

PortPlan PortPlan::resetAll() const {
  PortPlan edited = *this;
  for (ProtocolPorts& entry : edited.protocols) entry.currentSlots = entry.defaults;
  return edited;
}

PortPlan PortPlan::withSlotMoved(ProtocolKind kind, std::size_t index, int port) const {
  const ProtocolPorts* entry = find(kind);
  if (entry == nullptr) return *this;
  return replace(entry->withSlot(index, entry->slotOrNew(index).moveTo(port)));
}

}  // namespace korvel::app
