#pragma once

// NopayBindingHeaders: the test drive's headers for the app's sign-in and sign-up requests,
// so that the server sees the trial in the sign-in: {"X-Nopay-Trial": "<id>:<secret>"} of
// the stored trial, or nothing. A stored trial saved more than 8 days ago (by the device's
// clock) is not sent; one without a saved time always is. The store is loaded first when it
// has not been yet.
//
//   auto binding = std::make_shared<NopayBindingHeaders>(store);
//   NopayBindingHeaders::install(binding);     // fills the sign-in interceptor's header slot
//   Headers h = co_await binding->forAuth();
//
// One per app run, made by the test drive's start-up; several sign-ins may ask at once.

#include <chrono>
#include <memory>

#include "app/features/nopay/identity/nopay_trial_store.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/headers.h"

namespace korvel::app {

class NopayBindingHeaders {
 public:
  static constexpr time::Duration kMaxAge = std::chrono::seconds(691200);

  // `clock` null: the system clock.
  explicit NopayBindingHeaders(std::shared_ptr<NopayTrialStore> store, const time::Clock* clock = nullptr);

  toolkit::async::Future<toolkit::http::Headers> forAuth();

  // Makes `binding` the header source of NopayAuthHeadersInterceptor.
  static void install(std::shared_ptr<NopayBindingHeaders> binding);

 private:
  static toolkit::async::Task<toolkit::http::Headers> run(std::shared_ptr<NopayTrialStore> store,
                                                          const time::Clock* clock);

  std::shared_ptr<NopayTrialStore> _store;
  const time::Clock* _clock;
};

}  // namespace korvel::app
