#pragma once

// The "draxo2" object of the tunnel metrics: the protocol-2 session's figures, filled by
// protocol 2's session for its pool.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::core::stages {

struct Draxo2CarrierStats {
  std::uint64_t id = 0;
  std::string name;
  std::string state;
  std::int64_t srttMs = 0;
  std::int64_t minRTTMs = 0;
  std::int64_t rttvarMs = 0;
  std::uint64_t cwnd = 0;
  std::uint64_t inflight = 0;
  std::uint64_t queued = 0;
  std::uint64_t rateKbps = 0;
  std::uint64_t sent = 0;      // bytes
  std::uint64_t received = 0;  // bytes
  std::uint64_t timeouts = 0;
  std::uint64_t stalls = 0;
  std::int64_t stalledMs = 0;
  std::int64_t stalledForMs = 0;
  std::uint64_t expiredDgrams = 0;
  std::uint64_t writerDrops = 0;
  std::int64_t ageS = 0;
  bool draining = false;  // left out when false
  std::string role;       // left out when empty

  json::Json toJson() const;
};

struct Draxo2Stats {
  std::string protocol;
  std::string session;
  std::vector<Draxo2CarrierStats> carriers;
  std::uint64_t streams = 0;
  std::uint64_t assocs = 0;
  std::uint64_t sendHeld = 0;
  std::uint64_t recvHeld = 0;
  std::uint64_t budget = 0;
  std::uint64_t retransmits = 0;
  std::uint64_t spurious = 0;
  std::uint64_t dupChunks = 0;
  // Left out when 0 or false.
  std::uint64_t lostChunks = 0;
  std::uint64_t recoveryCopies = 0;
  std::uint64_t creditProbes = 0;
  std::uint64_t creditViolations = 0;
  bool credit = false;
  std::uint64_t resumes = 0;
  std::uint64_t dupDatagrams = 0;
  std::uint64_t dupDropped = 0;
  std::uint64_t dupSkipped = 0;
  std::uint64_t hedgedChunks = 0;
  double hedgedPct = 0;
  std::uint64_t carrierJoins = 0;
  std::uint64_t carrierLosses = 0;
  std::uint64_t opens = 0;
  std::uint64_t openErrors = 0;
  // Left out when 0.
  std::uint64_t blackouts = 0;
  std::uint64_t standbyFires = 0;
  std::uint64_t standbyActivations = 0;
  std::uint64_t maxFlows = 0;
  std::uint64_t evicted = 0;
  // Left out when 0.
  std::uint64_t evictedDone = 0;
  std::uint64_t evictedHalfClosed = 0;
  std::uint64_t evictedUDPIdle = 0;
  std::uint64_t evictedOpenIdle = 0;
  std::uint64_t retired = 0;
  std::uint64_t limitRefused = 0;
  // Left out when 0 or false.
  bool parked = false;
  std::uint64_t parks = 0;
  std::uint64_t parkedSilences = 0;

  // Keys in the order of the members above, snake case ("send_held", "hedged_pct", ...).
  json::Json toJson() const;
};

}  // namespace korvel::core::stages
