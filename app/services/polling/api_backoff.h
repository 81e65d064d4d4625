#pragma once

// ApiBackoff: after network-level failures of API calls, background pollers pause on a
// growing, jittered schedule (30, 60, 120, 300, then 600 s, each ±20 %). Any answer from the
// backend ends the pause; a reset (resume, wake, network change) ends it and tells the
// listeners of resets() that the network is back.
//
//   ApiBackoff::instance().observe(failure);    // every finished request; null when answered
//   if (!ApiBackoff::instance().allow()) return;   // a poller skips its tick
//
// Runs on the app's event loop.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/async/random_source.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class ApiBackoff {
 public:
  static constexpr int kMaxFailures = 5;

  // The process's back-off on the machine's clock, created on first use, never freed.
  static ApiBackoff& instance();

  ApiBackoff(const time::Clock& clock, toolkit::async::RandomSource& random);
  ApiBackoff(const ApiBackoff&) = delete;
  ApiBackoff& operator=(const ApiBackoff&) = delete;

  // A finished request: null when it was answered, else its failure. An HttpException with
  // a response was answered too; only network-level failures of the HTTP layer's kinds
  // (connect time-out, connection error, a socket error beneath) count.
  void observe(const std::exception_ptr& failure);
  // False while a pause is in force.
  bool allow();
  // Ends a pause or a failure count and notifies resets(); does nothing when clear. The
  // reason ("resume", "wake", "network_change") is informational.
  void reset(std::string_view reason);

  // Incremented by every effective reset; synchronous listeners.
  toolkit::async::ValueNotifier<int>& resets() { return _resets; }
  int failures() const { return _failures; }
  // When the pause ends, in milliseconds on the back-off's stopwatch.
  std::optional<std::int64_t> blockedUntilMs() const { return _blockedUntil; }

  // The short class of a failure for diagnostics ("timeout", "tls", "dns", "socket",
  // "refused", "errno_<n>", ...), none for a request that got an answer.
  static std::optional<std::string> networkErrorCode(const toolkit::http::HttpException& failure);
  // The class of an operating-system error number (Windows sockets, Linux, macOS).
  static std::optional<std::string> errnoClass(int number);

 private:
  // Milliseconds since the first time the back-off read its clock.
  std::int64_t monotonicMs();

  const time::Clock& _clock;
  toolkit::async::RandomSource& _random;
  std::optional<time::MonoTime> _clockStart;
  int _failures = 0;
  std::optional<std::int64_t> _blockedUntil;
  toolkit::async::ValueNotifier<int> _resets{0};
};

}  // namespace korvel::app
