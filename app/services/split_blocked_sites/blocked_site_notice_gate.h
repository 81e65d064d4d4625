#pragma once

// BlockedSiteNoticeGate: which newly blocked site deserves a banner. The first list it sees
// only marks what already happened; afterwards the first event (in list order) with a higher
// sequence number than the last list's highest, whose host had no banner in the last 10
// minutes, is the one. The gate follows the highest number down when the core's history
// starts anew.
//
//   BlockedSiteNoticeGate gate{clock};
//   if (std::optional<BlockedSite> e = gate.next(sites)) show(*e);

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/blocked_site.h"
#include "lib/time/clock.h"

namespace korvel::app {

class BlockedSiteNoticeGate {
 public:
  static constexpr std::chrono::seconds kHostQuiet{600};

  explicit BlockedSiteNoticeGate(const time::Clock& clock);

  std::optional<BlockedSite> next(const std::vector<BlockedSite>& sites);

  std::int64_t lastSeq() const { return _lastSeq; }

 private:
  const time::Clock* _clock;
  std::int64_t _lastSeq = -1;
  std::map<std::string, time::MonoTime> _shownAt;
};

}  // namespace korvel::app
