#include "app/services/split_blocked_sites/blocked_site_notice_gate.h"

#include <algorithm>

namespace korvel::app {

BlockedSiteNoticeGate::BlockedSiteNoticeGate(const time::Clock& clock) : _clock(&clock) {}

std::optional<BlockedSite> BlockedSiteNoticeGate::next(const std::vector<BlockedSite>& sites) {
  if (sites.empty()) {
    if (_lastSeq < 0) _lastSeq = 0;
    return std::nullopt;
  }
  std::int64_t highest = sites.front().seq;
  for (const BlockedSite& site : sites) highest = std::max(highest, site.seq);
  if (_lastSeq < 0) {
    // What happened before the gate began is never announced.
    _lastSeq = highest;
    return std::nullopt;
  }
  const time::MonoTime now = _clock->now();
  std::optional<BlockedSite> chosen;
  for (const BlockedSite& site : sites) {
    if (site.seq <= _lastSeq) continue;
    auto shown = _shownAt.find(site.host);
    if (shown != _shownAt.end() && now - shown->second < kHostQuiet) continue;
    chosen = site;
    break;
  }
  // Follows the history down as well, when the core began it anew.
  _lastSeq = highest;
  if (chosen) _shownAt[chosen->host] = now;
  return chosen;
}

}  // namespace korvel::app
