/*
 * Walks the edited plan for ports off their defaults, then the saved plan for slots the edit
 * dropped; both passes build keys through portSlotKey, so a removal uses the same key as the port
 * it removes.
 */
#include "app/services/port_plans/model/protocol_ports_body.h"

namespace korvel::app {

std::string portSlotKey(ProtocolKind kind, std::size_t index) {
  return std::string(protocolKindKey(kind)) + ":" + std::to_string(index);
}

ProtocolPortsMap protocolPortsBody(const PortPlan& edited, const PortPlan& saved) {
  ProtocolPortsMap ports;
  for (const ProtocolPorts& entry : edited.protocols) {
    if (!entry.offered) continue;
    for (std::size_t j = 0; j < entry.currentSlots.size(); ++j) {
      const PortSlot& slot = entry.currentSlots[j];
      if (slot.fixed) continue;
      // The size test comes first, so a slot without a default is written without reading past the
      // defaults.
      if (j >= entry.defaults.size() || slot.port != entry.defaults[j].port) ports[portSlotKey(entry.kind, j)] = slot.port;
    }
    if (std::optional<ProtocolPorts> before = saved.of(entry.kind)) {
      // With one edited slot and three saved ones, indexes 1 and 2 get 0.
      for (std::size_t j = entry.currentSlots.size(); j < before->currentSlots.size(); ++j) ports[portSlotKey(entry.kind, j)] = 0;
    }
  }
  return ports;
}

}  // namespace korvel::app
