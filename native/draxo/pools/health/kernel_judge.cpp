#include "native/draxo/pools/health/kernel_judge.h"

#include <algorithm>

namespace korvel::core::pools {

bool kernelJudge::update(const tcpSample& s, time::MonoTime now) {
  last = s;
  if (!seen) {
    lastProgress = now;
    prev = s;
    seen = true;
    return stalled;
  }
  const bool progress = s.rxBytes > prev.rxBytes || s.ackedBytes > prev.ackedBytes;
  if (progress) {
    lastProgress = now;
    lossPending = false;
  }
  const bool losing = s.retrans > prev.retrans || s.rtoEpisodes > prev.rtoEpisodes || s.backoff > 0;
  if (losing && s.inflight > 0 && !progress) lossPending = true;
  const time::Duration hold = std::max({time::Duration(std::chrono::milliseconds(2 * std::uint64_t{s.rttMS})),
                                        time::Duration(std::chrono::milliseconds(s.rtoMS)), kernelLossHold});
  if (s.backoff >= 2) {
    stalled = true;
    lossAt = now;
  } else if (lossPending && s.inflight > 0 && now - lastProgress >= hold) {
    stalled = true;
    lossAt = now;
  } else if (stalled && (progress || s.inflight == 0) && now - lossAt >= kernelClearHold) {
    stalled = false;
    lossPending = false;
  }
  prev = s;
  seen = true;
  return stalled;
}

}  // namespace korvel::core::pools
