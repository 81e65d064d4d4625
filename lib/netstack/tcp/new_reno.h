#pragma once

#include <cstdint>

namespace korvel::netstack::tcp {

// NewReno congestion control (RFC 5681 with the recovery of RFC 6582): slow start with
// appropriate byte counting, congestion avoidance of one MSS per window, fast recovery
// entered on the third duplicate ACK (or SACK evidence of loss) and left when the ACK
// passes `recover`; a partial ACK deflates the window and keeps recovery going. A
// retransmission time-out collapses the window to one segment.
class NewReno {
 public:
  explicit NewReno(std::uint32_t mss);

  std::uint32_t cwnd() const { return _cwnd; }
  std::uint32_t ssthresh() const { return _ssthresh; }
  bool inRecovery() const { return _inRecovery; }
  std::uint32_t recover() const { return _recover; }

  // The MSS changed (handshake); the initial window follows when nothing was sent yet.
  void setMss(std::uint32_t mss, bool resetWindow);

  // New data acknowledged: `acked` bytes, `una` the new cumulative ACK, `flight` what
  // remains in flight. Answers true for a partial ACK in recovery (the next hole should go
  // out at once).
  bool onAck(std::uint32_t acked, std::uint32_t una, std::uint32_t flight);
  // Whether a loss signal at cumulative ACK `una` may start a new recovery: not inside one,
  // and not for data sent before an earlier recovery or time-out (RFC 6582 3.2).
  bool mayEnterRecovery(std::uint32_t una) const;
  void enterRecovery(std::uint32_t flight, std::uint32_t sndMax);
  // A further duplicate ACK in recovery: one segment has left the network.
  void onDuplicateAck();
  void onTimeout(std::uint32_t flight, std::uint32_t sndMax);

 private:
  std::uint32_t halfFlight(std::uint32_t flight) const;

  std::uint32_t _mss;
  std::uint32_t _cwnd;
  std::uint32_t _ssthresh = 0x7fffffff;
  std::uint32_t _avoidanceAcked = 0;
  bool _inRecovery = false;
  bool _recoverSet = false;
  std::uint32_t _recover = 0;
};

}  // namespace korvel::netstack::tcp
