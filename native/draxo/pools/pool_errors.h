#pragma once

// The answers of the pools' seam that callers test for.

#include "lib/runtime/error.h"

namespace korvel::core::pools {

// True when the error carries protocol code 4, 5 or 6: the node refused for good.
bool isTerminal(const runtime::Error& err);

// "DRAXO no carrier available": no carrier is up to open a flow on.
const runtime::Error& ErrNoCarrier();

// Protocol 2's answer for a node that does not offer it ("draxo2: node does not offer
// DRAXO/2"). This build carries no protocol 2: every protocol-2 dial answers it.
const runtime::Error& ErrUnsupported();

}  // namespace korvel::core::pools
