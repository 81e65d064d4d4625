#pragma once

// NopayKeyProvider: where the test drive's tunnel key comes from. The controller asks for
// `current` once per start, before the route is picked; `rotate` replaces the key (the
// backend refused it) and answers the new one. Failures reach the caller.

#include "app/features/nopay/identity/records/nopay_test_key.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayKeyProvider {
 public:
  virtual ~NopayKeyProvider() = default;
  virtual toolkit::async::Future<NopayTestKey> current() = 0;
  virtual toolkit::async::Future<NopayTestKey> rotate() = 0;
};

}  // namespace korvel::app
