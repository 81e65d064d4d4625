#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "native/draxo/core/draxo2/session/carrier_stats.h"

namespace korvel::core::draxo2 {

// A snapshot of one session's statistics: its carriers, its flows and its running
// counters, taken by Session::Stats. The client adds its parking state (Parked, Parks); a
// session alone leaves them false and 0. The counters may move while the snapshot is
// taken, so it is not a single instant.
struct Stats {
  std::string Protocol = "DRAXO/2";
  std::string Session;                 // first 4 bytes of the session id, lower-case hex
  std::vector<CarrierStats> Carriers;  // the live carriers, in join order
  std::int64_t Streams = 0;            // open streams other than the control stream
  std::int64_t Assocs = 0;             // open datagram associations
  std::int64_t SendHeld = 0;
  std::int64_t RecvHeld = 0;
  std::int64_t Budget = 0;  // the session's connection window
  std::uint64_t Retransmits = 0;
  std::uint64_t Spurious = 0;   // summed over the open streams
  std::uint64_t DupChunks = 0;  // summed over the open streams
  std::uint64_t LostChunks = 0;  // summed over the open streams
  std::uint64_t RecoveryCopies = 0;
  std::uint64_t CreditProbes = 0;
  std::uint64_t CreditViolations = 0;
  bool Credit = false;  // the session runs credit flow control
  std::uint64_t Resumes = 0;
  std::uint64_t DupDatagrams = 0;
  std::uint64_t DupDropped = 0;
  std::uint64_t DupSkipped = 0;
  std::uint64_t HedgedChunks = 0;
  double HedgedPct = 0;  // duplicate bytes as a share of all bytes moved, in per cent
  std::uint64_t Joins = 0;
  std::uint64_t Losses = 0;
  std::uint64_t Opens = 0;
  std::uint64_t OpenErrors = 0;
  std::uint64_t Blackouts = 0;
  std::uint64_t StandbyFires = 0;
  std::uint64_t StandbyOn = 0;  // standby activations
  std::int64_t MaxFlows = 0;
  std::uint64_t Evicted = 0;
  std::uint64_t EvictedDone = 0;
  std::uint64_t EvictedHalfClosed = 0;
  std::uint64_t EvictedUDPIdle = 0;
  std::uint64_t EvictedOpenIdle = 0;
  std::uint64_t Retired = 0;
  std::uint64_t LimitRefused = 0;
  bool Parked = false;     // set by the client
  std::uint64_t Parks = 0;  // set by the client
  std::uint64_t ParkedSilences = 0;

  // One line for status and diagnostics: the regular carriers up against `target`, each
  // carrier's state, then flows, retransmissions, resumes and copies, and the blackouts
  // when there were any.
  std::string Summary(int target) const;

  friend bool operator==(const Stats&, const Stats&) = default;
};

// The JSON object: keys in field order, the optional ones left out when zero or false.
json::Json toJson(const Stats& st);

// HedgedPct: 100 × duplicate bytes / (bytes out + bytes in), 0 when nothing moved.
double hedgedPercent(std::uint64_t dupBytes, std::uint64_t bytesOut, std::uint64_t bytesIn);

// A rate in kilobits per second as the summary shows it: "999k", "1.0M", "12.5M".
std::string rateText(std::int64_t kbps);

}  // namespace korvel::core::draxo2
