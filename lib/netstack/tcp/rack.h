#pragma once

#include "lib/netstack/tcp/retransmit_queue.h"
#include "lib/time/clock.h"

#include <chrono>
#include <cstdint>

namespace korvel::netstack::tcp {

// Time-based loss detection (RACK, RFC 8985 section 6). It remembers the most recently
// sent segment that has been delivered (cumulatively ACKed or SACKed) and its round trip;
// a segment sent before that one is deemed lost once a round trip and a reordering window
// have passed since it went. "Sent before" is the order of transmission itself (the
// queue numbers them), which two sends at one clock reading cannot blur. Unlike counting duplicate ACKs this needs no three segments
// behind a loss, so it repairs losses in small windows, and it sees a retransmission get
// lost as readily as an original.
//
// The reordering window is a quarter of the minimum RTT (never above SRTT), and nothing
// while in loss recovery or once DupThresh segments are SACKed, until reordering has been
// seen (a segment never sent twice delivered below one delivered before it).
class Rack {
 public:
  static constexpr std::size_t kDupThresh = 3;
  // The minimum RTT is the smallest sample of this long a window.
  static constexpr time::Duration kMinRttWindow = std::chrono::seconds(10);

  // An RTT sample of the connection's estimator (for the minimum RTT).
  void onRttSample(time::Duration rtt, time::MonoTime now);
  // `e` was delivered by the ACK being processed. `echoesEarlierCopy`: the cumulative
  // ACK's timestamp echo is older than e's latest transmission (it is for an earlier copy).
  // When the copy is in doubt, e counts as delivered by its first transmission.
  void onDelivered(const RetransmitQueue::Entry& e, time::MonoTime now, bool echoesEarlierCopy);

  struct Detection {
    std::size_t marked = 0;               // entries newly deemed lost
    std::size_t retransmissionsLost = 0;  // of those, ones whose retransmission was lost
    // How long until the next entry could be deemed lost (zero when none waits): the
    // reordering timer's delay.
    time::Duration wait{};
  };
  // Deems lost every entry sent before the latest delivered one, a round trip and the
  // reordering window ago. `lossRecovery`: in fast or time-out recovery.
  Detection detectLoss(RetransmitQueue& queue, time::MonoTime now, time::Duration srtt, bool lossRecovery);
  // After a retransmission time-out: the first entry and every one sent a round trip and a
  // reordering window ago are lost (RFC 8985 section 6.3).
  void markLostOnTimeout(RetransmitQueue& queue, time::MonoTime now, time::Duration srtt);

  time::Duration reorderingWindow(const RetransmitQueue& queue, time::Duration srtt, bool lossRecovery) const;
  bool reorderingSeen() const { return _reorderingSeen; }
  bool hasMinRtt() const { return _hasMinRtt; }
  time::Duration minRtt() const { return _minRtt; }

 private:
  bool _hasSegment = false;
  std::uint64_t _order = 0;  // of the most recently sent delivered segment
  time::Duration _rtt{};
  // The highest end of a delivered segment (for seeing reordering).
  bool _hasFack = false;
  std::uint32_t _fack = 0;
  bool _reorderingSeen = false;
  bool _hasMinRtt = false;
  time::Duration _minRtt{};
  time::MonoTime _minRttAt{};
};

}  // namespace korvel::netstack::tcp
