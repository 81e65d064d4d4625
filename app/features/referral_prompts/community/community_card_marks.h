#pragma once

// When the free community card may turn up for an account owner: not before the moment it
// was put away until (30 days after a dismissal), and at most once in 7 days. Both marks are
// milliseconds since the epoch in the preferences:
// "free.community.dismiss.v1.<owner>" (hidden until) and the same key followed by ".shown".
//
//   if (communityCardDue(nowMs, {.hiddenUntil = ..., .lastShown = ...})) store nowMs as shown

#include <cstdint>
#include <string>

namespace korvel::app {

struct CommunityCardMarks {
  static constexpr std::int64_t kWeekMs = 604'800'000;
  static constexpr std::int64_t kAwayMs = 2'592'000'000;

  // 0 when none was stored.
  std::int64_t hiddenUntil = 0;
  std::int64_t lastShown = 0;

  static std::string dismissKey(const std::string& owner) { return "free.community.dismiss.v1." + owner; }
  static std::string shownKey(const std::string& owner) { return dismissKey(owner) + ".shown"; }
};

// Now is not before the hidden-until mark and at least a week lies since the last showing.
bool communityCardDue(std::int64_t nowMs, const CommunityCardMarks& marks);

}  // namespace korvel::app
