#include "app/services/port_plans/model/protocol_ports.h"

#include <algorithm>
#include <utility>

namespace korvel::app {

bool ProtocolPorts::isCustom() const {
  for (std::size_t i = 0; i < currentSlots.size(); ++i) {
    if (i >= defaults.size() || !(currentSlots[i] == defaults[i])) return true;
  }
  return false;
}

bool ProtocolPorts::locked() const {
  return std::all_of(currentSlots.begin(), currentSlots.end(), [](const PortSlot& slot) { return slot.fixed; });
}

PortSlot ProtocolPorts::slotOrNew(std::size_t index) const {
  return index < currentSlots.size() ? currentSlots[index] : PortSlot::newSlot();
}

ProtocolPorts ProtocolPorts::withSlot(std::size_t index, PortSlot slot) const {
  ProtocolPorts edited = *this;
  if (index < edited.currentSlots.size()) {
    edited.currentSlots[index] = std::move(slot);
  } else {
    edited.currentSlots.push_back(std::move(slot));
  }
  return edited;
}

ProtocolPorts ProtocolPorts::withoutExtraSlot() const {
  ProtocolPorts edited = *this;
  edited.currentSlots = defaults;
  return edited;
}

}  // namespace korvel::app
