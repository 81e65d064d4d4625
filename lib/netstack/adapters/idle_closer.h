#pragma once

#include <asio/awaitable.hpp>

namespace korvel::netstack {

// A capability of the stack's datagram connections (conn->as<IdleCloser>()), for a
// forwarder that ends a flow once its reads have timed out. A datagram of the flow may
// reach the stack just then, and a plain close() would drop it with the flow: the
// application sent it to a flow it still took for open. closeIfIdle() decides on the
// stack's strand, where datagrams arrive, and unbinds there at once: a datagram that came
// before waits for the next read (once the caller moves the read deadline), one that comes
// after finds no endpoint and is a new flow for the forwarder.
class IdleCloser {
 public:
  // Closes the connection unless a datagram waits to be read; true when it is closed now
  // (also when it was closed already, or the stack is gone). Any thread.
  virtual asio::awaitable<bool> closeIfIdle() = 0;

 protected:
  ~IdleCloser() = default;
};

}  // namespace korvel::netstack
