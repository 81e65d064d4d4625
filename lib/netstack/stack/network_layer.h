#pragma once

#include "lib/netstack/ipv4/ipv4_layer.h"
#include "lib/netstack/ipv6/ipv6_layer.h"
#include "lib/netstack/memory/memory_pool.h"
#include "lib/netstack/stack/stack_timer.h"

#include <cstdint>

namespace korvel::netstack::detail {

// The two network protocols of a stack, their fragment identification counters and the
// one timer that expires incomplete datagrams of both. Strand only.
class NetworkLayer {
 public:
  NetworkLayer(Stack& stack, const ReassemblyOptions& reassembly, StackCounters& counters, std::uint32_t idSeed);

  Ipv4Layer ipv4;
  Ipv6Layer ipv6;

  std::uint16_t nextIpv4Id() { return static_cast<std::uint16_t>(_nextId++); }
  std::uint32_t nextIpv6Id() { return _nextId++; }
  // After every inbound packet: re-arms the expiry timer for the earliest incomplete
  // datagram and brings the reassembly data's memory charge up to date.
  void afterReceive();
  void clear();

 private:
  void armExpiry();
  void syncMemory();
  void expire();

  Stack& _stack;
  StackCounters& _counters;
  StackTimer _expiry;
  std::uint32_t _nextId;
  // Fragment data held for reassembly, charged to the stack's memory pool (it is bounded
  // by the reassembly options, so the charge is forced, never refused).
  std::shared_ptr<MemoryAccount> _memory;
  std::size_t _charged = 0;
};

}  // namespace korvel::netstack::detail
