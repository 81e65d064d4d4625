#pragma once

// The errors the protocol 2 client tells its callers apart by: a session the node no
// longer knows, and the refusals after which dialling again is pointless.

#include "lib/runtime/error.h"

namespace korvel::core::draxo2 {

// The node refused to join a carrier to the session because it knows no session of that
// id, or one that does not match the hello (codes 64 and 65 of the node's session error):
// "draxo2: session lost on the node". A new session is needed, not another carrier.
const runtime::Error& ErrSessionLost();

// True when the error is final for the session: it carries a reason code (anywhere in its
// chain) that is PolicyDenied, AuthorizationExpired or AccessRevoked. The node has said
// this device may not use it; redialling would be refused the same way.
bool terminal(const runtime::Error& err);

}  // namespace korvel::core::draxo2
