#pragma once

// The "ports" map of a save: slot keys ("<kind key>:<slot index>", the third WireGuard slot
// is "wireguard:2") to port numbers, 0 removing a slot.
//
//   ProtocolPortsMap ports = protocolPortsBody(edited, saved);
//   co_await updateProtocolPorts(serviceId, ports);

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "app/services/port_plans/model/port_plan.h"

namespace korvel::app {

using ProtocolPortsMap = std::map<std::string, std::int64_t>;

std::string portSlotKey(ProtocolKind kind, std::size_t index);

// Every non-default port of the offered entries of `edited` (a slot that is not fixed and
// either has no default at its index or a first port other than the default's), and 0 for
// each slot the saved entry of the same kind has past the edited entry's slots. A slot back
// on its default port is left out; a range moves with its first port.
ProtocolPortsMap protocolPortsBody(const PortPlan& edited, const PortPlan& saved);

}  // namespace korvel::app
