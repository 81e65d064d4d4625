#pragma once

// NopayPickApi: what a pick asks of the test-drive API: a connect profile for a route, an
// exit switch of a running route, and the confirm of a route that passed its checks. Each
// answers the reply record or fails with NopayError; the API applies its own limits and
// re-sends inside the given time limit.
//
//   NopayConnect c = co_await api.connect(request, 2s);
//
// NopayObservedPickApi is the production form over the API client.

#include <optional>

#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_results.h"
#include "app/features/nopay/models/requests/nopay_confirm_request.h"
#include "app/features/nopay/models/requests/nopay_connect_request.h"
#include "app/features/nopay/models/requests/nopay_switch_request.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayPickApi {
 public:
  virtual ~NopayPickApi() = default;

  virtual toolkit::async::Future<NopayConnect> connect(NopayConnectRequest request,
                                                       std::optional<time::Duration> timeout) = 0;
  virtual toolkit::async::Future<NopaySwitchResult> switchRoute(NopaySwitchRequest request, time::Duration limit) = 0;
  virtual toolkit::async::Future<NopayConfirm> confirm(NopayConfirmRequest request) = 0;
};

}  // namespace korvel::app
