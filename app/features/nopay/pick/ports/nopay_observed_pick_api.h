#pragma once

// NopayObservedPickApi: the pick's API over the test drive's API client (or any API with the
// same three calls), forwarding each call unchanged, so that the client's observer (the feed)
// hears of every connect the pick makes.
//
//   NopayObservedPickApi<NopayApi> pickApi(api);
//   NopayPicker picker({.api = &pickApi, ...});

#include <optional>
#include <utility>

#include "app/features/nopay/pick/ports/nopay_pick_api.h"

namespace korvel::app {

template <class Api>
class NopayObservedPickApi final : public NopayPickApi {
 public:
  // `api` outlives this (both live for the process).
  explicit NopayObservedPickApi(Api& api) : _api(api) {}

  toolkit::async::Future<NopayConnect> connect(NopayConnectRequest request,
                                               std::optional<time::Duration> timeout) override {
    return _api.connect(std::move(request), timeout);
  }
  toolkit::async::Future<NopaySwitchResult> switchRoute(NopaySwitchRequest request, time::Duration limit) override {
    return _api.switchRoute(std::move(request), limit);
  }
  toolkit::async::Future<NopayConfirm> confirm(NopayConfirmRequest request) override {
    return _api.confirm(std::move(request));
  }

 private:
  Api& _api;
};

}  // namespace korvel::app
