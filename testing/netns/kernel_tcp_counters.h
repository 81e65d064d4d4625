#pragma once

#include "lib/runtime/result.h"
#include "testing/netns/network_namespace.h"

#include <cstdint>

namespace korvel::testing::netns {

// What a namespace's kernel counted of its TCP since the namespace was made (the kernel's
// own SNMP and extended counters), for comparing its loss recovery with the stack's.
struct KernelTcpCounters {
  std::uint64_t segmentsSent = 0;   // Tcp OutSegs
  std::uint64_t retransmits = 0;    // Tcp RetransSegs
  std::uint64_t timeouts = 0;       // TcpExt TCPTimeouts: retransmission time-outs
  std::uint64_t fastRetransmits = 0;  // TcpExt TCPFastRetrans
};

// Reads the counters of `ns`'s kernel; fails when they cannot be read or lack a field.
runtime::Result<KernelTcpCounters> kernelTcpCounters(const NetworkNamespace& ns);

}  // namespace korvel::testing::netns
