#pragma once

#include <atomic>
#include <cstdint>

namespace korvel::netstack {

// A lock-free 64-bit event counter: never reset, read one by one (a snapshot is no
// consistent cut across counters).
class Counter {
 public:
  void add(std::uint64_t n = 1) { _value.fetch_add(n, std::memory_order_relaxed); }
  std::uint64_t value() const { return _value.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> _value{0};
};

// Every counter of one stack, by layer. They live as long as the stack object (counters of
// a stopped stack can still be read).
struct StackCounters {
  struct Ip {
    Counter packetsReceived;
    Counter packetsDelivered;
    Counter malformed;              // bad version, header length, total length, checksum
    Counter unknownProtocol;        // no transport for the protocol number
    Counter fragmentsReceived;
    Counter reassembled;            // datagrams completed from fragments
    Counter reassemblyTimeouts;     // datagrams given up after the reassembly time-out
    Counter reassemblyMemoryDrops;  // fragments refused because the memory bound was reached
    Counter fragmentsInvalid;       // overlapping, oversize or inconsistent fragments
    Counter packetsSent;
    Counter fragmentsSent;          // outbound fragments (each counted; its datagram once in packetsSent)
    Counter sendErrors;             // datagrams the IP layer refused (too big, bad addresses)
    Counter inboundQueueDrops;      // inbound packets dropped: the queue towards the strand was full
  } ip;
  struct Icmp {
    Counter received;
    Counter hookConsumed;          // taken by the ICMP hook
    Counter echoRequestsIgnored;   // never answered by the stack itself
    Counter errorsReceived;        // delivered to a transport as ControlMessage
    Counter errorsSent;
    Counter errorsRateLimited;
  } icmp;
  struct Udp {
    Counter datagramsReceived;
    Counter datagramsSent;
    Counter malformed;               // short header, bad length or checksum
    Counter portUnreachable;         // no endpoint, handler declined or absent
    Counter multicastDropped;        // to multicast, broadcast or unspecified (or from unspecified)
    Counter receiveBufferDrops;      // an endpoint's receive buffer was full
    Counter forwarderDeclined;       // the new-flow handler said no
    Counter redelivered;             // unread datagrams of an ended flow offered to the stack again
  } udp;
  struct Tcp {
    Counter segmentsReceived;
    Counter segmentsSent;
    Counter malformed;
    Counter forwardInFlightDropped;  // requests dropped: the forwarder held its maximum
    Counter forwardRequestsAbsorbed; // repeated requests for a flow already in flight
    Counter forwardHalfOpenExpired;  // handshakes the application left open past their bound
    Counter forwardHalfOpenEvicted;  // the oldest open handshakes, given up for a new request
    Counter retransmits;             // segments retransmitted
    Counter fastRetransmits;         // recoveries started by duplicate ACKs or SACK, before the timer
    Counter rtoTimeouts;             // retransmission timer expiries
    Counter segmentsDeemedLost;      // segments found lost from ACKs (time-based or duplicate ACKs), before the timer
    Counter lostRetransmits;         // of those, retransmissions that were lost again
    Counter tailLossProbes;          // probes sent when a flight's last segments went unacknowledged
    Counter linkWaits;               // segments held back because the link's queue was full
    Counter outOfOrderDropped;       // segments dropped: their connection held its most holes
    Counter resetsSent;
    Counter resetsReceived;
    Counter establishedResets;       // ESTABLISHED or CLOSE-WAIT straight to CLOSED
    Counter activeOpens;
    Counter passiveOpens;
    Counter timeWaitRecycled;        // TIME-WAIT entries dropped to bound memory
    Counter bytesKeptInPlace;        // in-order bytes queued in their packet's own block, not copied
    Counter largeSegmentsSent;       // segments of many slices, for the link's device to cut
  } tcp;
};

}  // namespace korvel::netstack
