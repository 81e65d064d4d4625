#pragma once

// BlockedOsRuleGate: the pacing of one blocked-site notice start. Each poll hands it the
// start's history; it picks at most one new event: never on the first pass (events already
// there when the start began watching are not news), at most one every 30 s, and at most one
// per rule every 10 minutes. Events it passes over are dropped, not queued.
//
//   BlockedOsRuleGate gate(clock);
//   if (std::optional<BlockedSite> event = gate.next(history)) notify(*event);
//   gate.reset();   // the history started over (a new generation)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/blocked_site.h"
#include "lib/time/clock.h"

namespace korvel::app {

class BlockedOsRuleGate {
 public:
  static constexpr time::Duration kAnyRuleSpacing = std::chrono::seconds(30);
  static constexpr time::Duration kSameRuleSpacing = std::chrono::minutes(10);
  static constexpr std::size_t kMaxRules = 100;

  // The clock must outlive the gate.
  explicit BlockedOsRuleGate(const time::Clock& clock) : _clock(&clock) {}

  // The event to notify, if any, of this history; every event up to the history's greatest
  // sequence number counts as considered afterwards.
  std::optional<BlockedSite> next(const std::vector<BlockedSite>& history);
  // As at creation: the next pass is a first pass again.
  void reset();

  // The greatest sequence number considered; -1 before the first pass.
  std::int64_t lastSeq() const { return _lastSeq; }
  // How many rule digests are remembered (at most kMaxRules).
  std::size_t rulesRemembered() const { return _shownByRule.size(); }

 private:
  const time::Clock* _clock;
  std::int64_t _lastSeq = -1;
  std::optional<time::MonoTime> _lastShownAt;
  // Lower-case hex SHA-256 of the rule's UTF-8 bytes -> when it was last picked, oldest
  // insertion first (a rule picked again keeps its place).
  std::vector<std::pair<std::string, time::MonoTime>> _shownByRule;
};

}  // namespace korvel::app
