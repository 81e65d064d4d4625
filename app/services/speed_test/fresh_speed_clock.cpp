/*
 * Makes the server clock of the current base readable, or throws. It returns at once when the
 * clock can be read already; otherwise it sends one health request, ignores the content of the
 * answer and tests the clock again. The owner is checked before, after and at the end, so a change
 * of account is reported ahead of an unreadable clock.
 */
#include "app/services/speed_test/fresh_speed_clock.h"

#include <utility>

#include "app/services/api/api_client_steps.h"
#include "app/services/api/my_api.h"
#include "app/services/api/speed_recovery_failure.h"
#include "app/services/api/speed_server_clock.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request_guards.h"
#include "platform/toolkit/async/cancel_token.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

constexpr time::Duration kHealthTimeout = std::chrono::seconds(3);
// Bounds the whole request: sending and receiving may take 3 s each, which could add up to 6 s.
constexpr time::Duration kHealthBound = std::chrono::seconds(5);
constexpr std::size_t kHealthReplyBytes = 16 * 1024;

// Whether the clock of the current base can be read; other failures pass on.
bool clockReadable() {
  try {
    (void)MyAPI::_speedClock().fixedDeadline(ApiEndpoint::current());
    return true;
  } catch (const SpeedRecoveryFailure& failure) {
    if (failure.code() != "clock_unavailable") throw;
    return false;
  }
}

}  // namespace

Task<void> freshSpeedClock(SpeedRecoveryOwner owner) {
  owner.requireCurrent();
  if (clockReadable()) co_return;

  const toolkit::async::CancelToken cancel;
  bool fresh = false;
  try {
    http::Options options;
    options.headers.set("cache-control", "no-cache");
    options.sendTimeout = kHealthTimeout;
    options.receiveTimeout = kHealthTimeout;
    options.maxResponseBytes = kHealthReplyBytes;
    options.extra[kAccountOwnerGuardMark] = CurrencyTest([owner] { return owner.isCurrent(); });
    // Marked as already retried, because a reading from another base would not help the clock of
    // this one.
    options.extra[kEndpointRetriedMark] = true;
    toolkit::async::Future<http::Response> health =
        MyAPI::_http().get(ApiEndpoint::current() + "/health", std::move(options), cancel);
    (void)co_await toolkit::async::timeout(health, kHealthBound);
    // A throw here or from the next line is swallowed by the catch and leaves fresh false; the
    // check after the cancel then raises the owner's failure again.
    owner.requireCurrent();
    fresh = clockReadable();
  } catch (...) {
  }
  // Stops a request that outlived the 5 s bound, since the timeout ends only the wait.
  cancel.cancel("speed_clock_request_complete");
  if (fresh) co_return;
  owner.requireCurrent();
  throw SpeedRecoveryFailure("clock_unavailable");
}

}  // namespace korvel::app
