#pragma once

#include "lib/netstack/buffer/byte_queue.h"
#include "lib/runtime/conn_wait_list.h"
#include "lib/runtime/error.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace korvel::netstack::tcp {

// What a connection shares with its stream adapter: the byte queues both sides touch and
// the connection's outcome. The connection (on the strand) and the adapter (on any
// thread) both take `mutex` for a few instructions; nobody holds it across a wait or
// while calling out.
struct SocketState {
  enum class Phase {
    connecting,   // handshake under way
    established,  // data may flow (also while closing)
    failed,       // reset, timed out, refused, aborted or the stack stopped: `error` says
  };

  std::mutex mutex;
  Phase phase = Phase::connecting;
  runtime::Error error;

  // Receive side: bytes in order that the application has not read yet.
  ByteQueue rx;
  std::size_t rxCapacity = 0;
  // The peer's FIN was received; once `rx` is drained reads give end of stream.
  bool rxEnded = false;
  // Bytes the application has read in total (for the receive-buffer growth).
  std::uint64_t rxConsumed = 0;
  // The window last advertised, the stream offset of its right edge (the bytes read and
  // those in `rx` when it was advertised, plus the window), and the least growth of the
  // window for which the adapter asks the connection for a window update.
  std::size_t advertisedWindow = 0;
  std::uint64_t windowEdge = 0;
  std::size_t windowUpdateStep = 1;
  bool windowUpdatePosted = false;

  // Send side: from the oldest unacknowledged byte on; unsent bytes at the end.
  ByteQueue tx;
  std::size_t txCapacity = 0;
  // No more writes (half-close or close): a FIN follows what is queued.
  bool writeClosed = false;
  bool sendPosted = false;
  // The application closed the connection.
  bool closed = false;

  // Woken under `mutex` whenever the state a waiter looks at changes.
  runtime::detail::ConnWaitList readers;
  runtime::detail::ConnWaitList writers;
  runtime::detail::ConnWaitList handshake;

  // Under `mutex`: ends the connection with `why` and wakes everybody.
  void fail(runtime::Error why) {
    if (phase != Phase::failed) {
      phase = Phase::failed;
      error = std::move(why);
    }
    wakeAll();
  }
  void wakeAll() {
    readers.wakeAll();
    writers.wakeAll();
    handshake.wakeAll();
  }
  std::size_t rxFree() const { return rx.size() >= rxCapacity ? 0 : rxCapacity - rx.size(); }
};

}  // namespace korvel::netstack::tcp
