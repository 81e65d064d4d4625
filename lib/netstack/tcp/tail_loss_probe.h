#pragma once

#include "lib/time/clock.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace korvel::netstack::tcp {

// Tail loss probe (TLP, RFC 8985 section 7). When the last segments of a flight are lost
// no ACK comes back to tell, and only the retransmission timer (200 ms at least) would
// repair them. A probe timer of about two round trips sends one segment instead (new data
// when there is some, else the last segment again), whose ACK or SACK then lets the loss
// detection repair the rest by fast recovery. One probe at a time; the retransmission
// timer takes over after it.
class TailLossProbe {
 public:
  // The receiver's delayed-ACK timer at its worst, when a lone segment is in flight.
  static constexpr time::Duration kWorstDelayedAck = std::chrono::milliseconds(200);
  // The probe timeout never goes below this (RTT samples are taken in milliseconds).
  static constexpr time::Duration kMinTimeout = std::chrono::milliseconds(10);
  // Before the first RTT sample.
  static constexpr time::Duration kInitialTimeout = std::chrono::seconds(1);

  // The probe timeout: two SRTTs, plus the delayed ACK when one segment is in flight.
  static time::Duration timeout(std::optional<time::Duration> srtt, bool oneSegmentInFlight);

  bool outstanding() const { return _endSeq.has_value(); }
  // A probe went; snd.max was `endSeq` after it.
  void sent(std::uint32_t endSeq, bool retransmission);
  void clear() { _endSeq.reset(); }

  struct Ack {
    std::uint32_t ack = 0;
    bool advancesUna = false;
    bool sackNews = false;
    // The ACK reports (D-SACK) a duplicate at or below the probe's end.
    bool duplicateReported = false;
  };
  // Answers true when the ACK shows that the probe's retransmission repaired a loss: the
  // congestion window must come down as for any loss.
  bool onAck(const Ack& a);

 private:
  std::optional<std::uint32_t> _endSeq;
  bool _retransmission = false;
};

}  // namespace korvel::netstack::tcp
