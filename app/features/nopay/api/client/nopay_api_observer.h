#pragma once

// NopayApiObserver: who hears of the test-drive API's successful starts and connects (a
// switch's new connect included), before the caller gets the reply. A failed call tells it
// nothing. The composition root points it at the test drive's feed.
//
//   api.observe({.onStart = feed.onStart, .onConnect = feed.onConnect});

#include <functional>

#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_start.h"

namespace korvel::app {

struct NopayApiObserver {
  std::function<void(const NopayStart&)> onStart;
  std::function<void(const NopayConnect&)> onConnect;
};

}  // namespace korvel::app
