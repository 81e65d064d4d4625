#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace korvel::core::draxo2 {

// Why housekeeping evicted a flow at the flow limit: the index into evictedBy.
inline constexpr std::size_t evictDone = 0;        // finished on both sides
inline constexpr std::size_t evictHalfClosed = 1;  // half-closed and idle
inline constexpr std::size_t evictUDPIdle = 2;     // an idle datagram association
inline constexpr std::size_t evictOpenIdle = 3;    // an idle open stream
inline constexpr std::size_t evictReasons = 4;

// A session's running counters. Each is only ever increased, by any task, without the
// session lock: single atomic words (relaxed; they order nothing else).
struct sessionStats {
  using counter = std::atomic<std::uint64_t>;

  counter bytesOut{0};       // bytes written to carriers, headers included
  counter dupBytes{0};       // bytes of duplicate copies sent
  counter dupDatagrams{0};   // duplicate datagrams sent
  counter dupSkipped{0};     // duplicate datagrams the allowance refused
  counter dupDropped{0};     // received datagrams dropped as duplicates
  counter dgramNoCarrier{0}; // datagrams dropped for want of a carrier
  counter resumes{0};        // stream moves onto another carrier
  counter retransmits{0};    // chunks sent again
  counter carrierJoins{0};
  counter carrierLosses{0};
  counter hedgedChunks{0};   // chunks sent a second time on another carrier as a hedge
  counter bytesIn{0};        // bytes received from carriers, 16 header bytes per frame included
  counter overWindow{0};     // chunks that arrived beyond the receive window
  counter streamsOpened{0};
  counter assocsOpened{0};
  counter opens{0};
  counter openErrors{0};
  counter standbyFires{0};
  counter standbyActivations{0};
  counter blackouts{0};
  counter parkedSilences{0};
  counter evicted{0};
  std::array<counter, evictReasons> evictedBy{};
  counter retired{0};        // idle half-closed streams retired by housekeeping
  counter limitRefused{0};   // opens refused at the flow limit
  counter creditViolations{0};
  counter creditProbes{0};
  counter recoveryCopies{0};
  counter recoveryBytes{0};
  counter spilled{0};        // chunks spilled to another carrier
  counter spilledPaced{0};   // spilled chunks that carried interactive traffic
  counter creditWaitNs{0};   // total time writers waited for credit
  counter creditWaitMaxNs{0};  // longest time a writer waited for credit
  counter ackCopies{0};      // acknowledgements sent a second time

  // Adds n to a counter.
  static void add(counter& c, std::uint64_t n = 1) { c.fetch_add(n, std::memory_order_relaxed); }
  // Raises a counter to at least v (for the longest wait).
  static void raise(counter& c, std::uint64_t v) {
    std::uint64_t cur = c.load(std::memory_order_relaxed);
    while (cur < v && !c.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
    }
  }
  static std::uint64_t get(const counter& c) { return c.load(std::memory_order_relaxed); }
};

}  // namespace korvel::core::draxo2
