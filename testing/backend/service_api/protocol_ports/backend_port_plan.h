#pragma once

// The port plan the test backend keeps for a service, in the resource's own format: for
// each protocol of the service that has server ports, its default and current slots
// ({"port", "end", "protos", "fixed"}) and its fallback ports, and the save rule that
// changes it.
//
//   json::Json plan = defaultPortPlan(service);           // from the service's protocols
//   json::Json data = portPlanData(plan);                 // the "data" of a reply
//   PortPlanSave saved = savePortPlan(plan, body["ports"]);
//   if (saved.refusal) answer(saved.refusal->status, ...); else plan = saved.plan;
//
// A save carries every port that differs from its default ("<key>:<index>": port), so a
// slot with a default that the save leaves out returns to its default; 0 removes an extra
// slot. Refusals: 400 "invalid_port_key" (an unknown kind, an index past the slots plus
// one, or 0 for a slot with a default), 422 "port_range", "port_fixed", "port_reserved" (22
// on TCP, 53, or a hidden service's port, with "service"), "port_conflict" (two slots on
// one port and transport, with "other"; or a UDP slot on another protocol's fallback port,
// with "fallback" true); each with the refused "key" in "details".

#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::testing::backend {

struct PortPlanRefusal {
  int status = 422;
  std::string code;
  std::string message;
  json::Json details;
};

struct PortPlanSave {
  json::Json plan;
  std::optional<PortPlanRefusal> refusal;
};

// The plan of a service's protocols (its "protocols" entries by "id", "name" or "protocol")
// that the port pages know, with their default ports; other protocols are left out.
json::Json defaultPortPlan(const json::Json& service);

// {"protocols": [...], "draxo_extra_supported": true, "applying": false, "active": true}
json::Json portPlanData(const json::Json& plan);

PortPlanSave savePortPlan(const json::Json& plan, const json::Json& ports);

// The ports of the plan's Draxo slots after the first (the fixed SSH port): the extra ports
// the service's node listens on beside it. Empty without a Draxo entry.
std::vector<int> draxoExtraPorts(const json::Json& plan);

}  // namespace korvel::testing::backend
