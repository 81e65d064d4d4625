#pragma once

#include <asio/awaitable.hpp>

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "native/draxo/core/wire/negotiation.h"

namespace korvel::core::draxo {

// The Hello that asks the node to resume a session on a new carrier: the session's
// selection naming the session in "resume_id", with no "session_id", no idle times, and
// "carrier-resume-v1" as the only required feature.
Limits resumeHello(const Limits& selection);

// The resume exchange on a fresh carrier, before any record: the resume Hello, then the
// node's answer (at most 4096 bytes). A SessionError answers its code; Settings must name
// the same session and select within the resume Hello, and are answered with Ready and
// the session id. Any other frame is ErrProtocol.
asio::awaitable<runtime::Error> resumeExchange(runtime::Conn& carrier, Limits selection);

}  // namespace korvel::core::draxo
