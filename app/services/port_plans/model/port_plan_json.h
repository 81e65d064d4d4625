#pragma once

// The port plan in the protocol-ports resource's JSON, both ways. Reading never fails on
// malformed content: an unknown kind, a slot without a usable port or transport and an
// entry without any slot are left out.
//
//   std::optional<ProtocolPorts> entry = protocolPortsFromJson(item);
//   json::Json item = protocolPortsToJson(*entry);     // reads back as the same entry
//
// A protocol object: "protocol" (the kind's wire key), "slots" and "defaults" (lists of slot
// objects), "fallback" (port numbers), "offered" (false hides the kind). A slot object:
// "port" (required), "end", "protos" (a list of texts or one text), "fixed".

#include <optional>
#include <vector>

#include "app/services/port_plans/model/port_proto.h"
#include "app/services/port_plans/model/port_slot.h"
#include "app/services/port_plans/model/protocol_ports.h"
#include "lib/json/json.h"

namespace korvel::app {

// One protocol object; none for a value that is not an object, an unknown "protocol", or no
// slot at all. Missing current slots are the defaults and missing defaults the current
// slots; a default takes `fixed` from the current slot at its index when there is one.
std::optional<ProtocolPorts> protocolPortsFromJson(const json::Json& value);

// One slot object; none unless it is an object with a port and at least one transport. The
// end is the port when absent or below it. `fixed` is the given flag, else the object's own
// "fixed" (true only for the value true). No range test: ports are the backend's.
std::optional<PortSlot> _slot(const json::Json& value, std::optional<bool> fixed = std::nullopt);

// The transports of a list of texts, or of one text cut at every "+", "," or blank; each
// one trimmed and lower-cased, "tcp" and "udp" taken once each in the order read, anything
// else ignored.
std::vector<PortProto> _protos(const json::Json& value);

// An integer as it is, another number truncated toward zero, a text read as decimal; none
// for anything else and for a value outside the range of int.
std::optional<int> _int(const json::Json& value);

json::Json portSlotToJson(const PortSlot& slot);
json::Json protocolPortsToJson(const ProtocolPorts& entry);

}  // namespace korvel::app
