/*
 * Builds the acknowledgement sent to the peer from the receive state. Without session credit it
 * carries a window computed from the buffers held; with credit it first runs grant() and then
 * sends the low 32 bits of the stream and session edges.
 */
#include <algorithm>
#include <limits>

#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2 {

// Joins neighbouring sequences of the ordered `ooo` into half-open ranges: 5, 6 and 9 give [5,7)
// and [9,10). Once maxSACK ranges exist, the next gap ends the list and higher chunks go
// unreported for now.
std::vector<sackRange> stream::sackRanges() const {
  std::vector<sackRange> out;
  for (const auto& [seq, data] : ooo) {
    if (!out.empty() && out.back().end == seq) {
      ++out.back().end;
      continue;
    }
    if (out.size() == maxSACK) break;
    out.push_back(sackRange{seq, seq + 1});
  }
  return out;
}

std::uint32_t stream::recvWindow() {
  const Session& ses = *s;
  std::int64_t w = ses.lim.StreamWindow - readyHeld.load(std::memory_order_acquire);
  if (!ctrl) {
    // Divides what is left of the session window by the larger of holders and active receivers, at
    // least 1: 900 free with 3 holders gives 300 each.
    const std::int64_t share = std::max<std::int64_t>(
        {ses.holders.load(std::memory_order_acquire), 1, ses.activeRecv.load(std::memory_order_acquire)});
    const std::int64_t free = ses.lim.ConnectionWindow - ses.recvHeld.load(std::memory_order_acquire);
    w = std::min(w, std::max<std::int64_t>(0, free / share));
  }
  w = std::clamp<std::int64_t>(w, 0, std::numeric_limits<std::uint32_t>::max());
  lastWin.store(w, std::memory_order_release);
  return static_cast<std::uint32_t>(w);
}

draxo2::ackFrame stream::ackFrame() {
  draxo2::ackFrame a;
  a.stream = id;
  a.cum = recvNext;
  if (!s->credit) {
    a.window = recvWindow();
    a.sack = sackRanges();
    return a;
  }
  // Must run before edge is copied, or the frame would carry the old credit.
  grant();
  a.credit = true;
  a.edge = static_cast<std::uint32_t>(edge);
  a.sedge = static_cast<std::uint32_t>(s->advertiseSession());
  a.sack = sackRanges();
  return a;
}

}  // namespace korvel::core::draxo2
