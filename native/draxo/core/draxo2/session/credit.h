#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "lib/runtime/error.h"
#include "lib/time/clock.h"

namespace korvel::core::draxo2 {

// Credit state of a data stream that was removed before the peer finished sending it: its
// late chunks are still counted against the session until the peer's final count settles it.
struct zombie {
  std::uint64_t rcvd = 0;
  std::uint64_t edge = 0;
  std::uint32_t recvNext = 0;
  std::set<std::uint32_t> seen;  // sequences received above recvNext
  time::MonoTime at{};           // retirement
};

// A final byte count to tell the peer: how many bytes this side sent on a stream in all.
struct finalMsg {
  std::uint32_t id = 0;
  std::uint64_t n = 0;
  friend bool operator==(const finalMsg&, const finalMsg&) = default;
};

// Credit constants.
inline constexpr std::size_t zombieLimit = 4096;
inline constexpr time::Duration creditProbeFirst = std::chrono::milliseconds(500);
inline constexpr time::Duration creditProbeMax = std::chrono::seconds(4);
inline constexpr time::Duration readerLagAge = std::chrono::milliseconds(20);
inline constexpr time::Duration readRateWindow = std::chrono::milliseconds(250);
inline constexpr time::Duration reopenRepeat = std::chrono::milliseconds(200);
inline constexpr time::Duration activeWithin = std::chrono::milliseconds(500);
inline constexpr std::int64_t fCreditProbeSize = 64;  // room asked of a carrier for a probe
inline constexpr std::string_view errCreditSettlementText =
    "draxo2: too many streams awaiting final credit settlement";

// The error of a 4,097th stream awaiting its final count.
runtime::Error errCreditSettlement();

// The wire carries the low 32 bits of an edge: grows `edge` by the signed 32-bit distance
// from its low bits to `wire` when that is positive; a wire value behind changes nothing.
// Answers whether the edge moved.
bool advance(std::uint64_t& edge, std::uint32_t wire);

}  // namespace korvel::core::draxo2
