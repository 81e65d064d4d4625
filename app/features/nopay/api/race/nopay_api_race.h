#pragma once

// NopayApiRace: races the candidate bases of the test drive's API with GET /health, all at
// once, and answers the first whose probe ends healthy (status 200 with a success
// envelope). Never fails: every failure is an attempt.
//
//   NopayApiRace race(transport, clock);
//   NopayRaceResult r = co_await race.run(bases);    // r.base: the winner, or none
//
// A probe has the transport's 5 s time-out and is bounded as a whole at 6 s (the
// reconnect-hold wait included). Probes that end after the race finished are not recorded;
// their requests run to their own end. Runs on the app's event loop.

#include <memory>
#include <vector>

#include "app/features/nopay/api/race/nopay_race_result.h"
#include "app/features/nopay/api/transport/nopay_base.h"
#include "app/features/nopay/api/transport/nopay_http_client.h"
#include "app/features/nopay/state/clock/nopay_clock.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayApiRace {
 public:
  static constexpr time::Duration kProbeTimeout = std::chrono::seconds(5);
  static constexpr time::Duration kProbeBound = std::chrono::seconds(6);

  NopayApiRace(std::shared_ptr<const NopayHttpClient> transport, std::shared_ptr<const NopayClock> clock);

  toolkit::async::Future<NopayRaceResult> run(std::vector<NopayBase> bases) const;

  // The attempt code of a probe's failure: "timeout", "dns", "tls" (tls or pin) or
  // "refused" (refused or other).
  static const char* errCodeOf(NopayTransportKind kind);

 private:
  std::shared_ptr<const NopayHttpClient> _transport;
  std::shared_ptr<const NopayClock> _clock;
};

}  // namespace korvel::app
