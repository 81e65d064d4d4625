#pragma once

#include "lib/time/clock.h"

#include <chrono>

namespace korvel::netstack::tcp {

// Round-trip time and retransmission time-out after RFC 6298: the first sample sets
// SRTT = R and RTTVAR = R/2; later ones move RTTVAR by 1/4 of |SRTT - R| and SRTT by 1/8 of
// R; RTO = SRTT + max(G, 4 RTTVAR, minRto), at most maxRto. The minimum bounds the
// variance term rather than the whole RTO: it stands for the receiver's longest delayed
// ACK, and a timer of exactly that length races every ACK the receiver holds back (a
// receiver whose reader lags does so), while SRTT + minRto always lets it arrive. A
// time-out doubles the RTO (back-off) until the next sample.
class RttEstimator {
 public:
  struct Limits {
    time::Duration initialRto = std::chrono::seconds(1);
    time::Duration minRto = std::chrono::milliseconds(200);
    time::Duration maxRto = std::chrono::seconds(120);
    time::Duration granularity = std::chrono::milliseconds(1);
  };

  RttEstimator() : RttEstimator(Limits{}) {}
  explicit RttEstimator(Limits limits) : _limits(limits), _rto(limits.initialRto) {}

  void addSample(time::Duration rtt);
  // Doubles the RTO (capped); the estimate itself stays.
  void backOff();

  time::Duration rto() const { return _rto; }
  bool hasSample() const { return _hasSample; }
  time::Duration srtt() const { return _srtt; }
  time::Duration rttvar() const { return _rttvar; }

 private:
  time::Duration clamp(time::Duration d) const;

  Limits _limits;
  bool _hasSample = false;
  time::Duration _srtt{};
  time::Duration _rttvar{};
  time::Duration _rto;
};

}  // namespace korvel::netstack::tcp
