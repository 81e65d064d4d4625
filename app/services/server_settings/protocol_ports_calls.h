#pragma once

// The ports on which a service's server protocols listen: "/services/<id>/protocol-ports"
// (the id percent-encoded), GET to read and PUT {"ports": {...}} to change them, both bearer
// requests that announce "X-Korvel-Capabilities: draxo_extra_port".
//
//   DataOrFailure<ProtocolPortsState> state = co_await getProtocolPorts(serviceId);
//   DataOrFailure<ProtocolPortsState> after = co_await updateProtocolPorts(serviceId, protocolPortsBody(edited, saved));
//   if (auto* r = std::any_cast<ProtocolPortsRejection>(&after.details())) point at r->key ...
//
// A refusal carries the backend's machine-readable rejection besides its text: the code as
// the failure's code and the ProtocolPortsRejection as its details, so the port plan page can
// name the slots, the service and the fallback. Neither call throws or touches the tunnel.

#include <optional>
#include <string>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/port_plans/model/protocol_ports_body.h"
#include "app/services/port_plans/model/protocol_ports_rejection.h"
#include "app/services/port_plans/model/protocol_ports_state.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<ProtocolPortsState>> getProtocolPorts(std::string serviceId);
toolkit::async::Task<DataOrFailure<ProtocolPortsState>> updateProtocolPorts(std::string serviceId, ProtocolPortsMap ports);

// The result of a ports answer of any status (none: no status): the state of a success,
// else a recorded failure with the body's "message" (else the status's text, else
// "unexpected_error"), the rejection's code and the rejection as details.
DataOrFailure<ProtocolPortsState> protocolPortsResult(std::optional<int> status, const json::Json& body);

}  // namespace korvel::app
