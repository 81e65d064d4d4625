#pragma once

// Views of a running test drive for the last-minute sheet's tests: a single route or a pair,
// with or without local direct and prices, and an engine clock that ticks the time left
// down once a virtual second, as the live engine does.

#include <cstdint>
#include <memory>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app::last_minute_testing {

struct RouteLook {
  bool pair = false;
  bool direct = false;
  bool prices = true;
  bool signedIn = false;
};

inline PriceHint gatewayHint() {
  return {.route = NopayPriceRoute::gateway,
          .currency = "USD",
          .one = "4.99",
          .pair = "8.99",
          .trialAvailable = true,
          .pairAvailable = true};
}

inline NopayHomeView runningView(std::int64_t secondsLeft, RouteLook look = {}) {
  NopayHomeView v;
  v.stage = NopayHomeStage::running;
  v.look = NopayTunnelLook::connected;
  v.remainingSeconds = secondsLeft;
  v.signedIn = look.signedIn;
  v.exit = {.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"};
  if (look.pair) v.entry = NopayPlace{.country = "RU", .countryName = "Russia", .cityName = "Moscow"};
  v.localDirect = look.direct;
  v.homeCountryName = "Russia";
  v.homeCountryCode = "RU";
  if (look.prices) v.prices = NopayPriceStrings{.inputs = {.hint = gatewayHint(), .countryCode = "RU"}};
  return v;
}

// Counts the engine's time left down by one every virtual second and tells the listeners;
// at zero the test drive ends (the return window).
class EngineTicks {
 public:
  EngineTicks(toolkit::async::Executor& executor, std::shared_ptr<nopay_sheet_testing::SheetEngine> engine)
      : _timer(toolkit::async::Timer::periodic(executor, std::chrono::seconds(1), [engine] {
          NopayHomeView v = engine->shown;
          const std::int64_t left = v.remainingSeconds.value_or(0) - 1;
          v.remainingSeconds = left > 0 ? left : 0;
          if (left <= 0) v.stage = NopayHomeStage::returnWindow;
          engine->show(std::move(v));
        })) {}

 private:
  toolkit::async::Timer _timer;
};

}  // namespace korvel::app::last_minute_testing
