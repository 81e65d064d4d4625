#pragma once

#include "lib/time/clock.h"

#include <chrono>
#include <cstddef>

namespace korvel::netstack {

// Bounds of fragment reassembly, per IP version.
struct ReassemblyOptions {
  // A datagram not complete this long after its first fragment is given up (RFC 791
  // suggests 15 s for IPv4, RFC 8200 asks 60 s for IPv6; one bound serves both here).
  time::Duration timeout = std::chrono::seconds(30);
  // Bytes of fragment data held for all incomplete datagrams together; a fragment that
  // would pass it is dropped (after the oldest incomplete datagrams were evicted).
  std::size_t memoryLimit = 4 * 1024 * 1024;
  // Incomplete datagrams held at once.
  std::size_t maxDatagrams = 1024;
  // Fragments one datagram may consist of.
  std::size_t maxFragmentsPerDatagram = 128;
};

}  // namespace korvel::netstack
