#include "app/services/polling/api_backoff.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <vector>

#include "lib/text/ascii_case.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/http/unreachable_failure.h"

namespace korvel::app {

namespace {

constexpr std::array<std::int64_t, ApiBackoff::kMaxFailures> kScheduleMs = {30'000, 60'000, 120'000, 300'000, 600'000};
constexpr double kJitter = 0.2;

namespace http = toolkit::http;


}  // namespace

ApiBackoff& ApiBackoff::instance() {
  static auto* random = new toolkit::async::SystemRandomSource();
  static auto* backoff = new ApiBackoff(time::SystemClock::instance(), *random);
  return *backoff;
}

ApiBackoff::ApiBackoff(const time::Clock& clock, toolkit::async::RandomSource& random) : _clock(clock), _random(random) {}

std::int64_t ApiBackoff::monotonicMs() {
  const time::MonoTime now = _clock.now();
  if (!_clockStart) _clockStart = now;
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - *_clockStart).count();
}

void ApiBackoff::observe(const std::exception_ptr& failure) {
  const http::HttpException* error = http::asHttpException(failure);
  if (!failure || (error != nullptr && error->response())) {
    _failures = 0;
    _blockedUntil.reset();
    return;
  }
  if (error == nullptr || !http::isUnreachableFailure(*error)) return;
  // A pause in force is not lengthened by the failures of requests made during it.
  if (!allow()) return;
  _failures = std::min(_failures + 1, kMaxFailures);
  const double delayMs = static_cast<double>(kScheduleMs[static_cast<std::size_t>(_failures - 1)]);
  const double r = _random.nextDouble();
  _blockedUntil = monotonicMs() + std::llround(delayMs * (1.0 + kJitter * (2.0 * r - 1.0)));
}

bool ApiBackoff::allow() { return !_blockedUntil || monotonicMs() >= *_blockedUntil; }

void ApiBackoff::reset(std::string_view /*reason*/) {
  if (_failures == 0 && !_blockedUntil) return;
  _failures = 0;
  _blockedUntil.reset();
  _resets.setValue(_resets.value() + 1);
}

std::optional<std::string> ApiBackoff::networkErrorCode(const http::HttpException& failure) {
  if (failure.response()) return std::nullopt;
  if (failure.kind() == http::FailureKind::connectTimeout) return "timeout";
  const http::TransportError& transport = failure.transportError();
  if (failure.cause() == http::FailureCause::tlsHandshake) return "tls";
  if (failure.cause() == http::FailureCause::hostLookup) return "dns";
  if (failure.cause() == http::FailureCause::socket) {
    const std::string message = text::asciiLower(transport.message);
    if (message.find("failed host lookup") != std::string::npos ||
        message.find("no address associated") != std::string::npos) {
      return "dns";
    }
    if (transport.osError == 0) return message.find("timed out") != std::string::npos ? "timeout" : "socket";
    if (auto cls = errnoClass(transport.osError)) return cls;
    return "errno_" + std::to_string(transport.osError);
  }
  if (failure.kind() == http::FailureKind::connectionError) return "socket";
  return std::nullopt;
}

std::optional<std::string> ApiBackoff::errnoClass(int number) {
  struct Class {
    const char* name;
    std::vector<int> numbers;
  };
  static const Class kClasses[] = {
      {"dns", {8, -2, -3, 11001, 11002, 11004}},
      {"unreachable", {50, 51, 64, 65, 100, 101, 112, 113, 10050, 10051, 10064, 10065}},
      {"reset", {53, 54, 103, 104, 10053, 10054}},
      {"timeout", {60, 110, 10060}},
      {"refused", {61, 111, 10061}},
  };
  for (const Class& c : kClasses) {
    if (std::find(c.numbers.begin(), c.numbers.end(), number) != c.numbers.end()) return c.name;
  }
  return std::nullopt;
}

}  // namespace korvel::app
