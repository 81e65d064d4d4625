#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <span>

namespace korvel::core::tunnel {

// Copies a stream one way until the source's end of stream (no error) or the first read
// or write failure (that error). `beforeRead` (may be empty) runs before every read, to move
// the source's read deadline. Nothing is closed here.
asio::awaitable<runtime::Error> copyStream(std::shared_ptr<runtime::Conn> from, std::shared_ptr<runtime::Conn> to,
                                           std::span<std::byte> buffer, std::function<void()> beforeRead);

// Ends the sending direction of `conn` when it can be half-closed; false when it cannot.
bool halfClose(runtime::Conn& conn);

// What a datagram relay tells the flow it relays for; either may be empty.
struct DatagramHooks {
  // Sets the source's read deadline before each read, in place of now + idle.
  std::function<void()> beforeRead;
  // Each datagram read, before it is written on.
  std::function<void()> received;
  // Before a datagram is written on: false when the flow may no longer carry it (another
  // flow took its place), which ends the relay and hands the datagram back to the stack as
  // a failed write does. afterWrite is called once the write is done, whatever it answered.
  std::function<bool()> beforeWrite;
  std::function<void()> afterWrite;
};

// Relays datagrams one way, from `source` to `destination`, with one 65535-byte buffer:
// each read waits at most `idle` (or what `hooks.beforeRead` sets), each write at most
// `writeBound`; the relay stops at the first failed read (a silent source included),
// failed write or short write. A source of the stack that timed out is closed only when no
// datagram reached it meanwhile (netstack::IdleCloser); one that did is read and relayed.
// After a failed write, a source of the stack hands the datagram, and what it has not read,
// back to the stack (netstack::UnreadRestarter).
asio::awaitable<void> pumpDatagrams(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> destination,
                                    std::shared_ptr<runtime::Conn> source, time::Duration idle,
                                    time::Duration writeBound, DatagramHooks hooks = {});

// Closes one side of a datagram flow that has ended. The stack's side hands the datagrams
// that reached it unread back to the stack (netstack::UnreadRestarter), where they start a
// flow of their own instead of ending with this one.
void closeDatagramSide(runtime::Conn& side);

}  // namespace korvel::core::tunnel
