#pragma once

// FreePairFallback: the free tier's second route after its single route failed. No saved
// pair plan exists yet, so it never retries: it answers none, and the caller goes on with
// its own handling of the failure.
//
//   std::optional<bool> taken = co_await FreePairFallback::retryOnHome(detail, stillMine, retry);
//   if (taken) return;   // the retry ran and its outcome is the answer

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class FreePairFallback {
 public:
  using Retry = std::function<toolkit::async::Future<bool>()>;

  // With a tunnel failure, a saved pair plan and the test holding: pins the plan's route,
  // runs the retry and answers its outcome. None when it did not retry.
  static toolkit::async::Future<std::optional<bool>> retryOnHome(const std::string& /*failure*/,
                                                                 std::function<bool()> /*isCurrent*/,
                                                                 Retry /*retry*/) {
    return toolkit::async::makeReadyFuture(std::optional<bool>());
  }
};

}  // namespace korvel::app
