#pragma once

// The texts of a failed read or save of the protocol ports, from the backend's error code
// and the rejection the failure carries as its details.
//
//   ProtocolPortsFailureText shown = protocolPortsFailureText(result, texts);
//   notice(shown.busy ? hourglass : block, shown.title, shown.body);

#include <optional>
#include <string>
#include <string_view>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/port_plans/model/protocol_ports_rejection.h"
#include "app/services/port_plans/model/protocol_ports_state.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// "port_conflict": "ports_err_fallback" for a clash with a fallback port, else
// "ports_err_conflict"; "port_reserved": "ports_err_reserved_service" when the rejection
// names a service, else "ports_err_reserved"; "port_range": "ports_err_range";
// "port_fixed": "ports_err_fixed"; "invalid_port_key": "ports_err_invalid_key";
// "operation_running": "ports_err_operation_running"; "protocol_ports_unavailable":
// "ports_unavailable"; none for any other code or none.
std::optional<std::string> protocolPortsErrorKey(const std::optional<std::string>& code,
                                                 const ProtocolPortsRejection* rejection);

// The name of the service a rejection names: the display name of the kind whose key it is,
// else the text itself, else empty.
std::string _serviceLabel(const std::optional<std::string>& serviceKey);

struct ProtocolPortsFailureText {
  // The backend is busy or the feature unavailable: a wait, not an error.
  bool busy = false;
  std::string title;
  std::string body;

  friend bool operator==(const ProtocolPortsFailureText&, const ProtocolPortsFailureText&) = default;
};

// Title: "ports_err_busy_title" for "operation_running", "ports_unavailable_title" for
// "protocol_ports_unavailable", else "ports_err_title". Body: the plain text of the error
// key for the invalid key, busy and unavailable keys; the key's text with name, other and
// service when the rejection names its kind (and, for a conflict, the other kind); else the
// failure's message, else "unexpected_error".
ProtocolPortsFailureText protocolPortsFailureText(const DataOrFailure<ProtocolPortsState>& failure,
                                                  const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
