#pragma once

// The flow cases of the benchmark, run from inside the rig's namespace against the
// counting sink (its port, addressed at kRemoteHost): many concurrent flows held open at
// once, and new flows per second.

#include "native/draxo/bench/tun_rig.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::core::bench {

struct ConcurrentFigures {
  int opened = 0;         // connects that succeeded
  int failedConnects = 0; // refused, reset or timed out at connect
  int answered = 0;       // flows whose far end counted exactly what they sent
  std::int64_t liveAtPeak = 0;       // the tunnel's live flows while all were open
  std::int64_t slotsRefused = 0;     // the tunnel's refused flows
  std::uint64_t stackPeak = 0;       // the stack's memory peak, bytes
  std::uint64_t stackTotal = 0;      // the stack's memory bound, bytes
  std::uint64_t memoryDenials = 0;   // charges the stack's memory refused
  std::int64_t failedDials = 0;
  double openSeconds = 0;            // from the first connect until every flow was open
};

// Opens `count` TCP flows at once (non-blocking connects), sends `bytesEach` on each
// (announced, counting_sink.h), holds them all open while reading the figures, then reads
// each one's count.
ConcurrentFigures concurrentFlows(TunRig& rig, std::uint16_t port, int count, std::size_t bytesEach);

struct ChurnFigures {
  std::uint64_t flows = 0;   // connect, half-close, read the answer, close: completed
  std::uint64_t failed = 0;
  double seconds = 0;
  double connectMs = 0;  // mean time of a connect, of a completed flow
  double answerMs = 0;   // mean time from the announcement to the answer's end
  double perSecond() const { return seconds > 0 ? static_cast<double>(flows) / seconds : 0; }
};

// `parallel` loops through the tunnel for `duration`: connect, announce nothing, read the
// answer, close.
ChurnFigures newFlows(TunRig& rig, std::uint16_t port, int parallel, std::chrono::milliseconds duration);

struct HalfCloseFigures {
  bool answered = false;  // the destination saw the end and its answer came back in time
  double seconds = 0;
};

// One flow that sends a few bytes and half-closes, as request-then-wait clients do: whether
// the destination's answer to the end arrives within `bound`.
HalfCloseFigures halfCloseProbe(TunRig& rig, std::uint16_t port, std::chrono::milliseconds bound);

struct BulkFigures {
  int flows = 0;       // flows connected before the clock started
  int answered = 0;    // flows whose far end counted exactly what they sent
  double seconds = 0;  // from the first byte sent until the last flow's count came back
  std::uint64_t bytes = 0;  // payload bytes the answered flows carried
  double megabytesPerSecond() const { return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0; }
};

// `flows` TCP flows connected first, then each sending `payload` (an announced connection,
// made by the caller before the call) from a thread of its own at once; the clock runs
// from the release of the senders to the last answer.
BulkFigures parallelBulk(TunRig& rig, std::uint16_t port, int flows, const std::string& payload);

// The time of each of `count` new flows one after another (connect, empty announcement,
// answer, close), milliseconds; a failed flow is left out.
std::vector<double> newFlowLatencies(TunRig& rig, std::uint16_t port, int count);

// The process's peak resident memory (VmHWM), bytes; 0 when unknown.
std::uint64_t peakResidentBytes();

}  // namespace korvel::core::bench
