#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {

class Session;

// The largest control backlog (bytes accepted on stream 0 and not yet acknowledged)
// before an open waits, and the wait between two looks at it.
inline constexpr std::int64_t ctrlQueueMax = 262144;
inline constexpr std::chrono::milliseconds drainPoll{10};
// The read buffer of the control reader.
inline constexpr std::size_t ctrlReadBuffer = 4096;
// Flow ids are odd; none is handed out once the highest used has reached this.
inline constexpr std::uint32_t flowIDLimit = 0x80000000u;

// Control writes take turns: one message is written whole before the next begins, and an
// open allocates its id and writes its message within one turn, so opens leave in id
// order. The turn is held across the write (a wait), which is why it is a flag under
// ctrlMu with ctrlTurn as its wake-up rather than the mutex itself.

// Waits for the turn; the session's error when the session ends first, ctx's error when
// ctx ends first.
asio::awaitable<runtime::Error> takeCtrlTurn(std::shared_ptr<Session> s, runtime::CancelToken ctx);
// Gives the turn back and wakes the next writer.
void releaseCtrlTurn(Session& s);
// Writes m on the control stream; the caller holds the turn.
asio::awaitable<runtime::Error> writeCtrlHeld(std::shared_ptr<Session> s, ctrlMsg m);

// A message whose payload is a 16-bit code (cReset, cOpenErr).
ctrlMsg codeCtrl(ctrlType t, std::uint32_t flow, draxo::Code code);
// A session message (flow id 0) whose payload is a JSON text.
ctrlMsg jsonCtrl(ctrlType t, std::string_view json);

// The session's terminal error, or the closed-connection error while it has none yet.
runtime::Error sessionEnd(const Session& s);
// Waits until the session is authorised: no error, or the session's or ctx's error.
asio::awaitable<runtime::Error> awaitAuthorized(std::shared_ptr<Session> s, runtime::CancelToken ctx);

}  // namespace korvel::core::draxo2
