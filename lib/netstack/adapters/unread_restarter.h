#pragma once

#include <cstddef>
#include <span>

namespace korvel::netstack {

// A capability of the stack's datagram connections (conn->as<UnreadRestarter>()), for a
// forwarder whose flow ends from the far side: the remote end was closed or reset while
// the application went on sending. What the application sent the flow just then would be
// dropped with it, though the stack took it; a UDP application waits seconds before it
// sends again (a resolver five). closeRestartingUnread() closes the connection on the
// stack's strand and offers every datagram that reached it unread to the stack again, as
// if it arrived then: it starts a new flow through the forwarder.
//
// Only a connection that had read a datagram before hands its unread ones on: a flow that
// never relayed one ended before it began, and starting it again would start it over and
// over. Nothing is read from the connection once either call is made.
class UnreadRestarter {
 public:
  // Any thread; the close happens on the strand (at once when the stack is gone).
  virtual void closeRestartingUnread() = 0;
  // The same when the flow ended as the datagram read last, `undelivered`, could not be
  // written on: it goes first, if a datagram was read before it.
  virtual void closeRestartingUnread(std::span<const std::byte> undelivered) = 0;

 protected:
  ~UnreadRestarter() = default;
};

}  // namespace korvel::netstack
