#pragma once

#include <string>

#include "lib/runtime/error.h"

namespace korvel::core::draxo2 {

// The one protocol error of protocol 2: every malformed frame, acknowledgement, handshake
// message or control message, and every handshake answer that breaks the offer. Callers
// test for it with runtime::is(err, ErrProtocol()).
const runtime::Error& ErrProtocol();

// ErrProtocol with what broke appended to its text ("draxo2: protocol violation: ..."),
// for refusals whose plain text would leave the reader guessing.
runtime::Error protocolErrorWith(std::string detail);

}  // namespace korvel::core::draxo2
