#pragma once

#include <cstdint>

namespace korvel::netstack::tcp {

// NewReno congestion control (RFC 5681, with the recovery points of RFC 6582): slow start
// with appropriate byte counting and congestion avoidance of one MSS per window. A loss
// halves the window: ssthresh becomes half the flight, and through the recovery that
// follows Proportional Rate Reduction (RFC 6937) sets the window to what is still in the
// network plus a share of what the ACKs report delivered, so that sending goes on at about
// half the rate, every ACK, down to ssthresh (never the inflate-and-deflate of RFC 6582,
// which left a window of a segment or two whenever one ACK covered much). Recovery ends
// when the ACK passes `recover`, with cwnd = ssthresh. A retransmission time-out collapses
// the window to one segment.
class NewReno {
 public:
  explicit NewReno(std::uint32_t mss);

  std::uint32_t cwnd() const { return _cwnd; }
  std::uint32_t ssthresh() const { return _ssthresh; }
  bool inRecovery() const { return _inRecovery; }
  std::uint32_t recover() const { return _recover; }
  // In fast recovery, or resending what a time-out found outstanding (until the ACK
  // passes what was sent before it).
  bool inLossRecovery(std::uint32_t una) const;

  // The MSS changed (handshake); the initial window follows when nothing was sent yet.
  void setMss(std::uint32_t mss, bool resetWindow);

  // New data acknowledged: `acked` bytes, `una` the new cumulative ACK. Outside recovery
  // the window grows; the ACK that reaches `recover` ends recovery. Answers true for a
  // partial ACK in recovery.
  bool onAck(std::uint32_t acked, std::uint32_t una);
  // Whether a loss at cumulative ACK `una` may start a new recovery: not inside one, and
  // not for data sent before an earlier recovery or time-out (RFC 6582 3.2).
  bool mayEnterRecovery(std::uint32_t una) const;
  // A loss was found with `flight` bytes outstanding up to `sndMax`.
  void enterRecovery(std::uint32_t flight, std::uint32_t sndMax);
  // In recovery, after each ACK (or loss-timer run): `delivered` bytes newly acknowledged
  // or SACKed, `pipe` bytes still in the network. Sets the window for what may go now.
  void onRecoveryProgress(std::uint32_t delivered, std::uint32_t pipe);
  // `bytes` went (new or again) while in recovery.
  void onSent(std::uint32_t bytes);
  // A loss repaired without a recovery (by a tail probe): the window halves once.
  void reduceOnce(std::uint32_t flight, std::uint32_t sndMax);
  void onTimeout(std::uint32_t flight, std::uint32_t sndMax);

 private:
  std::uint32_t halfFlight(std::uint32_t flight) const;

  std::uint32_t _mss;
  std::uint32_t _cwnd;
  std::uint32_t _ssthresh = 0x7fffffff;
  std::uint32_t _avoidanceAcked = 0;
  bool _inRecovery = false;
  bool _afterTimeout = false;
  bool _recoverSet = false;
  std::uint32_t _recover = 0;
  // Proportional rate reduction: the flight when recovery began, and the bytes delivered
  // and sent since.
  std::uint64_t _recoverFlight = 0;
  std::uint64_t _prrDelivered = 0;
  std::uint64_t _prrOut = 0;
};

}  // namespace korvel::netstack::tcp
