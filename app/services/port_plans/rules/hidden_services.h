#pragma once

// Ports that the server keeps for services the port pages do not show, and the few ports
// below 1024 that a slot may use. A slot may overlap none of the hidden services' ports,
// nor a slot of a protocol the service does not offer.
//
//   if (std::optional<std::string_view> name = _hiddenServiceAt(slot)) refuse(*name);   // "openconnect"

#include <optional>
#include <string_view>

#include "app/services/port_plans/model/port_slot.h"
#include "app/services/port_plans/model/protocol_kind.h"

namespace korvel::app {

// The first hidden service (in table order) whose port lies within the slot's range on a
// transport the slot carries; none when no port of the slot is taken by one.
std::optional<std::string_view> _hiddenServiceAt(const PortSlot& slot);

// One of 80, 123, 443, 444, 853, 993, 995: a port below 1024 that a slot may use (444 is
// then refused as a hidden service's).
bool isAllowedLowPort(int port);

// The service named when a slot would overlap one of a protocol the service does not offer:
// "Lightway" for lightway, otherwise the kind's key.
std::string_view notOfferedServiceName(ProtocolKind kind);

}  // namespace korvel::app
