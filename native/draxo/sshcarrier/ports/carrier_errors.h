#pragma once

// How carrier failures are told apart and worded: terminal refusals of the node pass
// unchanged, everything else becomes a retryable network failure with a category, and the
// start-up failure of a pool names the category and how the SSH port behaved.

#include "lib/runtime/error.h"

#include <string>

namespace korvel::core::ports {

// The node refused for good: the error carries protocol code 4, 5 or 6 (policy denied,
// authorization expired, access revoked). Redialling will not help.
bool isTerminalCarrierError(const runtime::Error& err);

// A terminal error unchanged; any other error becomes the retryable carrier failure
// (stages/dials/carrier_retry_error.h) with its category.
runtime::Error carrierError(const runtime::Error& err);

// "timeout", "canceled", "closed", "protocol_<code>", "socket" or "ssh_setup".
std::string carrierCategory(const runtime::Error& err);

// "; ssh_cut: silent" when the SSH port never answered, "; ssh_cut: answered" when it
// answered and then fell silent, else empty.
std::string sshCutSuffix(const runtime::Error& err);

// The failure of protocol 2 against a node that does not offer it:
// "draxo2: node does not offer DRAXO/2".
const runtime::Error& ErrDraxo2Unsupported();

// Why protocol 2 is not carrying a tunnel, for the status: "node has no DRAXO/2", or
// "DRAXO/2 unavailable: " and the category.
std::string draxo2Reason(const runtime::Error& err);

}  // namespace korvel::core::ports
