#pragma once

#include <chrono>
#include <cstdint>

#include "lib/time/clock.h"

namespace korvel::core::draxo2 {

// A stream that has sent no more than this is interactive.
inline constexpr std::int64_t interactiveBytes = 32768;
// A stream that has sent at least this is bulk (and, without striping, gets a home).
inline constexpr std::int64_t PromoteBytes = 262144;
// The largest chunk that may get a hedge copy.
inline constexpr std::int64_t hedgeChunk = 2048;
// The least retransmission time-out of a chunk.
inline constexpr time::Duration rtxFloor = std::chrono::milliseconds(200);
// Room asked of a carrier for an acknowledgement and for an end mark.
inline constexpr std::int64_t ackFrameRoom = 64;
inline constexpr std::int64_t finFrameRoom = 16;

// The largest queue delay of a path that counts as clear, and how long it must stay so.
inline constexpr time::Duration spillQueueMax = std::chrono::milliseconds(25);
inline constexpr time::Duration pathProof = std::chrono::seconds(1);

// Recovery copies: outstanding bytes per stream, the span of a stream scanned per pass,
// copy bytes per second, and the least probe time-out of a carrier.
inline constexpr std::int64_t recoveryInflight = 65536;
inline constexpr std::int64_t recoveryRange = 262144;
inline constexpr std::int64_t recoveryPerSec = 131072;
inline constexpr time::Duration recoveryMinDelay = std::chrono::milliseconds(20);
// The reordering a receiver absorbs is at most this much of a stream's data.
inline constexpr std::int64_t maxReorderBudget = 4194304;

}  // namespace korvel::core::draxo2
