#include "lib/netstack/tcp/tail_loss_probe.h"

#include "lib/netstack/tcp/seq_num.h"

#include <algorithm>

namespace korvel::netstack::tcp {

time::Duration TailLossProbe::timeout(std::optional<time::Duration> srtt, bool oneSegmentInFlight) {
  if (!srtt) return kInitialTimeout;
  time::Duration pto = std::max<time::Duration>(2 * *srtt, kMinTimeout);
  if (oneSegmentInFlight) pto += kWorstDelayedAck;
  return pto;
}

void TailLossProbe::sent(std::uint32_t endSeq, bool retransmission) {
  _endSeq = endSeq;
  _retransmission = retransmission;
}

bool TailLossProbe::onAck(const Ack& a) {
  if (!_endSeq || seq::lt(a.ack, *_endSeq)) return false;
  if (!_retransmission || a.duplicateReported) {
    // New data delivered, or the receiver had the original as well: nothing was lost.
    _endSeq.reset();
    return false;
  }
  if (seq::gt(a.ack, *_endSeq)) {
    // Acknowledged past the probe without a duplicate reported: the probe was the only
    // copy that arrived.
    _endSeq.reset();
    return true;
  }
  // At the probe's end: a duplicate ACK that tells nothing new is the receiver's answer to
  // a duplicate probe; otherwise a D-SACK may still follow.
  if (!a.advancesUna && !a.sackNews) _endSeq.reset();
  return false;
}

}  // namespace korvel::netstack::tcp
