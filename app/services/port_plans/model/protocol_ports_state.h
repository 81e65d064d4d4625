#pragma once

// ProtocolPortsState: the reply of a read or a save of a service's protocol ports: the plan,
// whether the backend takes a second Draxo port, whether it is still applying the last saved
// plan, and whether the service runs on the applied plan (none when the reply does not say).
//
//   ProtocolPortsState state = ProtocolPortsState::fromJson(reply["data"]);
//   if (state.applying) follow(state);
//   json::Json data = state.toJson();           // the same "data" object the backend sends

#include <optional>

#include "app/services/port_plans/model/port_plan.h"
#include "lib/json/json.h"

namespace korvel::app {

struct ProtocolPortsState {
  PortPlan plan;
  bool draxoExtraSupported = false;
  bool applying = false;
  std::optional<bool> active;

  // From the "data" object: every object item of "protocols" that reads as an entry, sorted
  // by kind order (entries of one kind are kept, not merged); "draxo_extra_supported" and
  // "applying" true only for the value true; "active" when it is a truth value. Anything
  // that is not an object gives the empty state.
  static ProtocolPortsState fromJson(const json::Json& data);
  // "protocols", "draxo_extra_supported", "applying" and, when known, "active".
  json::Json toJson() const;

  friend bool operator==(const ProtocolPortsState&, const ProtocolPortsState&) = default;
};

}  // namespace korvel::app
