#pragma once

#include <string>

#include "lib/runtime/error.h"

namespace korvel::core::draxo {

// The one protocol error of protocol 1: every broken wire rule (a malformed frame, a frame
// in the wrong state, a document the strict JSON rules refuse). Callers test for it with
// runtime::is(err, ErrProtocol()).
const runtime::Error& ErrProtocol();

// ErrProtocol with the detail of what broke appended to its text, for refusals whose plain
// text would leave the reader guessing ("invalid DRAXO frame or state: ...").
runtime::Error protocolErrorWith(std::string detail);

}  // namespace korvel::core::draxo
