/*
 * Converts the ports reply between JSON and the typed state. Reading is lenient: an item that does
 * not parse is skipped and the others are kept. Writing follows the plan's order, which reading
 * has sorted by kind.
 */
#include "app/services/port_plans/model/protocol_ports_state.h"

#include <algorithm>
#include <utility>

#include "app/services/port_plans/model/port_plan_json.h"
#include "lib/json/members.h"

namespace korvel::app {

ProtocolPortsState ProtocolPortsState::fromJson(const json::Json& data) {
  ProtocolPortsState state;
  if (!data.is_object()) return state;
  if (const json::Json* list = json::presentMember(data, "protocols"); list != nullptr && list->is_array()) {
    for (const json::Json& item : *list) {
      if (std::optional<ProtocolPorts> entry = protocolPortsFromJson(item)) state.plan.protocols.push_back(std::move(*entry));
    }
  }
  // The sort has to be stable so that two entries of one kind keep the order they had in the
  // reply.
  std::stable_sort(state.plan.protocols.begin(), state.plan.protocols.end(),
                   [](const ProtocolPorts& a, const ProtocolPorts& b) { return a.kind < b.kind; });
  state.draxoExtraSupported = json::booleanMember(data, "draxo_extra_supported") == true;
  state.applying = json::booleanMember(data, "applying") == true;
  // Kept as an optional, unlike the two flags above, so that a missing value stays distinct from
  // false; toJson then leaves the member out.
  state.active = json::booleanMember(data, "active");
  return state;
}

json::Json ProtocolPortsState::toJson() const {
  json::Json protocols = json::Json::array();
  for (const ProtocolPorts& entry : plan.protocols) protocols.push_back(protocolPortsToJson(entry));
  json::Json data{{"protocols", std::move(protocols)}, {"draxo_extra_supported", draxoExtraSupported}, {"applying", applying}};
  if (active) data["active"] = *active;
  return data;
}

}  // namespace korvel::app
