#pragma once

// ProtocolPortsRoute: what the protocol ports page of one service opens with (the
// destination app_route::protocolPorts).

#include <functional>
#include <string>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/port_plans/model/protocol_ports_state.h"
#include "app/services/server_settings/protocol_ports_calls.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The backend's read of a service's ports.
using ProtocolPortsFetch =
    std::function<toolkit::async::Task<DataOrFailure<ProtocolPortsState>>(std::string serviceId)>;

struct ProtocolPortsRoute {
  std::string serviceId;
  // Shown under the page's title: the location, and " · " and the IPv4 address when there is one.
  std::string locationLabel;
  ProtocolPortsFetch fetchPorts = getProtocolPorts;
};

}  // namespace korvel::app
