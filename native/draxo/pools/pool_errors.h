#pragma once

// The answers of the pools' seam that callers test for.

#include "lib/runtime/error.h"

namespace korvel::core::pools {

// True when the error carries protocol code 4, 5 or 6: the node refused for good.
bool isTerminal(const runtime::Error& err);

// True when another carrier may open what this one could not: the closed-connection error
// (the carrier went away), code 7 (no room on the session) and code 14 (draining).
bool retryElsewhere(const runtime::Error& err);

// "DRAXO no carrier available": no carrier is up to open a flow on.
const runtime::Error& ErrNoCarrier();

// "DRAXO exit hint unsupported by this entry": the node routes by no exit hint.
const runtime::Error& ErrNoExitHint();

// Protocol 2's answer for a node that does not offer it ("draxo2: node does not offer
// DRAXO/2").
const runtime::Error& ErrUnsupported();

}  // namespace korvel::core::pools
