#pragma once

// NopayApiWiring: what the test-drive API client works with: the transport's send, the base
// race, the candidate bases, the clock, the trial credentials and the account's token. The
// composition root binds them to the test drive's transport, race, endpoint list and trial
// store (wire()); tests hand in scripted ones on virtual time.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/api/race/nopay_race_result.h"
#include "app/features/nopay/api/transport/nopay_base.h"
#include "app/features/nopay/api/transport/nopay_http_request.h"
#include "app/features/nopay/api/transport/nopay_http_response.h"
#include "app/features/nopay/identity/records/nopay_trial_credentials.h"
#include "app/features/nopay/state/clock/nopay_clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct NopayApiWiring {
  // One request; any HTTP reply, or a NopayTransportException when none came.
  std::function<toolkit::async::Future<NopayHttpResponse>(NopayHttpRequest)> send;
  // The base race over these bases; never fails.
  std::function<toolkit::async::Future<NopayRaceResult>(std::vector<NopayBase>)> race;
  // The candidate bases in order (primary, fallback, mirrors, trusted doors).
  std::function<std::vector<NopayBase>()> candidates;
  // Monotonic time for budgets and round trips; takes the server time of each success.
  std::shared_ptr<NopayClock> clock;
  // The stored trial's credentials, or none.
  std::function<std::optional<NopayTrialCredentials>()> credentials;
  // The signed-in account's access token; empty: the app's API client's.
  std::function<std::optional<std::string>()> accessToken;
  // The store checkout context's headers; empty: the app's store checkout context.
  std::function<toolkit::async::Future<std::map<std::string, std::string>>()> storeHeaders;
};

}  // namespace korvel::app
