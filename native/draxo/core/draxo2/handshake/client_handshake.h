#pragma once

#include <asio/awaitable.hpp>

#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "native/draxo/core/draxo2/handshake/hello.h"
#include "native/draxo/core/draxo2/handshake/settings.h"

namespace korvel::core::draxo2 {

// The client's side of a carrier's handshake: checks and sends the hello, reads the node's
// answer, checks the settings against the hello and confirms with fReady. On success the
// carrier is ready to join a session with the settings answered.
//
// Errors: the hello's own ErrProtocol (nothing is written then); the carrier's read and
// write errors unchanged; SessionError with the node's code for an fSessionError, and
// CodeSessionMismatch when the settings name another session, generation or state;
// ErrProtocol for any other answer, malformed settings or settings beyond the offer.
// No time-out is set here: the caller closes the carrier when its deadline passes.
asio::awaitable<runtime::Result<settings>> clientHandshake(runtime::Conn& rw, hello h);

// The checks of settings against the hello they answer (after settings::validate).
runtime::Error checkSettingsAgainstHello(const settings& s, const hello& h);

}  // namespace korvel::core::draxo2
