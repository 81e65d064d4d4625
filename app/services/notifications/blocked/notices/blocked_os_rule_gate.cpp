/*
 * Picks at most one event per pass from a history that is handed over whole each time. The
 * watermark _lastSeq separates old events from new ones, while _lastShownAt and _shownByRule hold
 * the pacing. A pass first chooses a candidate against this state and only then updates it, so the
 * times change only when an event is really picked.
 */
#include "app/services/notifications/blocked/notices/blocked_os_rule_gate.h"

#include <algorithm>

#include "lib/crypto/bytes.h"
#include "lib/crypto/sha256.h"

namespace korvel::app {

namespace {

std::string ruleDigest(const std::string& rule) { return crypto::sha256Hex(crypto::asBytes(rule)); }

}  // namespace

std::optional<BlockedSite> BlockedOsRuleGate::next(const std::vector<BlockedSite>& history) {
  if (history.empty()) {
    // Leaving -1 here ends the first pass, so an event with sequence number 1 in the next history
    // is news.
    if (_lastSeq < 0) _lastSeq = 0;
    return std::nullopt;
  }
  // Searches for the maximum, so the watermark does not depend on the history's order.
  const std::int64_t maxSeq =
      std::max_element(history.begin(), history.end(), [](const BlockedSite& a, const BlockedSite& b) {
        return a.seq < b.seq;
      })->seq;
  if (_lastSeq < 0) {
    // The start's first look: what is already there is not news.
    _lastSeq = maxSeq;
    return std::nullopt;
  }

  const time::MonoTime now = _clock->now();
  std::optional<BlockedSite> candidate;
  std::string candidateDigest;
  const bool spaced = !_lastShownAt || now - *_lastShownAt >= kAnyRuleSpacing;
  if (spaced) {
    for (const BlockedSite& event : history) {
      if (event.seq <= _lastSeq || event.seq <= 0) continue;
      std::string digest = ruleDigest(event.rule);
      auto shown = std::find_if(_shownByRule.begin(), _shownByRule.end(),
                                [&](const auto& entry) { return entry.first == digest; });
      // Goes on to later events: a rule picked under 10 minutes ago does not hold back a different
      // rule behind it.
      if (shown != _shownByRule.end() && now - shown->second < kSameRuleSpacing) continue;
      candidate = event;
      candidateDigest = std::move(digest);
      break;
    }
  }
  // Everything up to here has been considered, picked or not: a dropped event stays dropped.
  _lastSeq = maxSeq;
  if (!candidate) return std::nullopt;

  // Makes room before the lookup below, because erasing from the vector would invalidate the
  // iterator it finds.
  if (_shownByRule.size() >= kMaxRules) _shownByRule.erase(_shownByRule.begin());
  auto shown = std::find_if(_shownByRule.begin(), _shownByRule.end(),
                            [&](const auto& entry) { return entry.first == candidateDigest; });
  if (shown != _shownByRule.end()) {
    shown->second = now;
  } else {
    _shownByRule.emplace_back(std::move(candidateDigest), now);
  }
  _lastShownAt = now;
  return candidate;
}

void BlockedOsRuleGate::reset() {
  _lastSeq = -1;
  _lastShownAt.reset();
  _shownByRule.clear();
}

}  // namespace korvel::app
