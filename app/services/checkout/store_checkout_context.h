#pragma once

// StoreCheckoutContext: the request headers an app store's checkout context adds to the
// account-info call made for checkout. This platform has no store, so there are none.

#include <map>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class StoreCheckoutContext {
 public:
  static toolkit::async::Future<std::map<std::string, std::string>> headers() {
    return toolkit::async::makeReadyFuture(std::map<std::string, std::string>{});
  }
};

}  // namespace korvel::app
