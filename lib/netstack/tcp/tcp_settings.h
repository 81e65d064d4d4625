#pragma once

#include "lib/netstack/tcp/reassembly_queue.h"
#include "lib/time/clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace korvel::netstack::tcp {

// Keep-alive probing of an idle connection: after `idle` without a segment from the peer,
// a probe every `interval`; `probes` unanswered ones end the connection.
struct KeepAlive {
  bool enabled = false;
  time::Duration idle = std::chrono::hours(2);
  time::Duration interval = std::chrono::seconds(75);
  int probes = 9;
};

// Tunables of the TCP protocol of one stack. The defaults are those of the tunnel's stack.
struct TcpSettings {
  // Receive buffer of a connection: it starts at `receiveBuffer` and grows towards
  // `maxReceiveBuffer` while the application reads as fast as data arrives; the window
  // scale is chosen so that the largest buffer can be advertised.
  std::size_t minReceiveBuffer = 4096;
  std::size_t receiveBuffer = 131072;
  std::size_t maxReceiveBuffer = 1048576;
  // Send buffer: starts at `sendBuffer` and follows the congestion and peer windows up to
  // `maxSendBuffer`.
  std::size_t minSendBuffer = 4096;
  std::size_t sendBuffer = 131072;
  std::size_t maxSendBuffer = 1048576;

  bool sack = true;
  bool timestamps = true;
  bool windowScaling = true;
  // Holes the out-of-order queue of a connection may hold; a segment that would open one
  // more is dropped (its sender sends it again).
  std::size_t maxOutOfOrderRanges = ReassemblyQueue::kDefaultMaxRanges;

  time::Duration initialRto = std::chrono::seconds(1);
  time::Duration minRto = std::chrono::milliseconds(200);
  time::Duration maxRto = std::chrono::seconds(120);
  // Retransmissions of one segment before the connection is given up (time-out error).
  int maxRetransmits = 15;
  // Retransmissions of a SYN or SYN-ACK before the handshake is given up.
  int synRetransmits = 5;
  // Delay of a lone ACK; every second full segment is acknowledged at once. Zero acks
  // every segment at once.
  time::Duration delayedAck = std::chrono::milliseconds(40);
  // Zero-window probes back off from the RTO up to this.
  time::Duration maxPersistInterval = std::chrono::seconds(60);
  // An orphaned connection (closed by its application) waits this long in FIN-WAIT-2.
  time::Duration finWait2Timeout = std::chrono::seconds(60);
  // TIME-WAIT lasts this long; at most `maxTimeWait` connections are in it, the oldest
  // being recycled when more arrive.
  time::Duration timeWait = std::chrono::seconds(60);
  std::size_t maxTimeWait = 4096;
  KeepAlive keepAlive;
};

}  // namespace korvel::netstack::tcp
