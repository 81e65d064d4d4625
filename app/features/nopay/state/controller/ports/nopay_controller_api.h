/*
 * Separates the controller from the API client with an abstract class, so that a test can put
 * scripted answers in its place. The forwarding class adds no state, retry or error handling of
 * its own: the future it returns is the one the client gave, so failures reach the controller
 * unchanged.
 */
#pragma once

// NopayControllerApi: the test-drive calls the controller makes, and nothing more. Each
// fails with a NopayError. ObservedNopayControllerApi forwards them to the app's API client,
// whose observer (the feed) hears of each start.

#include <memory>

#include "app/features/nopay/api/client/nopay_api.h"
#include "app/features/nopay/api/race/nopay_race_result.h"
#include "app/features/nopay/models/enums/nopay_request_words.h"
#include "app/features/nopay/models/replies/nopay_results.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "app/features/nopay/models/requests/nopay_confirm_request.h"
#include "app/features/nopay/models/requests/nopay_start_request.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayControllerApi {
 public:
  // Virtual, so that an implementation held through a pointer to this interface is destroyed
  // completely.
  virtual ~NopayControllerApi() = default;
  virtual toolkit::async::Future<NopayRaceResult> raceBases() = 0;
  virtual toolkit::async::Future<NopayStart> start(NopayStartRequest request) = 0;
  virtual toolkit::async::Future<TrialStatus> status() = 0;
  virtual toolkit::async::Future<NopayExtend> extend(NopayExtendRequest request) = 0;
  virtual toolkit::async::Future<NopayStopResult> stop(NopayStopReason reason) = 0;
  virtual toolkit::async::Future<TrialStatus> endSeen() = 0;
};

class ObservedNopayControllerApi final : public NopayControllerApi {
 public:
  // Ownership is shared with the other holders of the client. The pointer must not be null, since
  // the calls below use it without a test.
  explicit ObservedNopayControllerApi(std::shared_ptr<NopayApi> api) : _api(std::move(api)) {}
  toolkit::async::Future<NopayRaceResult> raceBases() override { return _api->raceBases(); }
  // The request is taken by value and moved on, so a caller that passes a named object keeps its
  // own copy intact.
  toolkit::async::Future<NopayStart> start(NopayStartRequest request) override { return _api->start(std::move(request)); }
  toolkit::async::Future<TrialStatus> status() override { return _api->status(); }
  toolkit::async::Future<NopayExtend> extend(NopayExtendRequest request) override {
    return _api->extend(std::move(request));
  }
  toolkit::async::Future<NopayStopResult> stop(NopayStopReason reason) override { return _api->stop(reason); }
  toolkit::async::Future<TrialStatus> endSeen() override { return _api->endSeen(); }

 private:
  std::shared_ptr<NopayApi> _api;
};

}  // namespace korvel::app
