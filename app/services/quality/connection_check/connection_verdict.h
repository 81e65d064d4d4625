#pragma once

// The verdict of a connection check: the first rule that applies to its facts decides the
// verdict and the advice (a failed connect with a local fix first, then the device's own
// network, the selection, the tunnel, the adapter, the split configuration, leaks, the way
// out and DNS). The step a check failed at names it in events.
//
//   ConnectionCheckOutcome outcome = evaluate(facts);
//   std::optional<std::string> step = connectionCheckFailedStep(facts);   // "tunnel", "dns", ...

#include <optional>
#include <string>

#include "app/services/quality/connection_check/connection_check_types.h"

namespace korvel::app {

ConnectionCheckOutcome evaluate(const ConnectionCheckFacts& facts);

// "without_vpn", "tunnel", "adapter_ipv4", "adapter_dns", "routes", "egress", "dns", or none.
std::optional<std::string> connectionCheckFailedStep(const ConnectionCheckFacts& facts);

}  // namespace korvel::app
