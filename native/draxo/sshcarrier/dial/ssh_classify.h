#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"

namespace korvel::core::draxo {

// What a handshake attempt knew when it failed.
struct SSHHandshakeState {
  // The silence timer fired before anything was heard and closed the connection.
  bool markedSilent = false;
  // The node sent at least one byte.
  bool heard = false;
};

// "ssh answered then silent" when something was heard, else "ssh port silent".
const runtime::Error& silenceError(bool heard);

// A handshake or first-session error with the silence errors joined in where the attempt
// ran out of time or went silent, so callers can tell a dead port from a node that
// stalled; a cancellation is kept as such; anything else passes unchanged.
runtime::Error classifySSHError(const runtime::Error& err, const SSHHandshakeState& state,
                                const runtime::CancelToken& handshake);

}  // namespace korvel::core::draxo
