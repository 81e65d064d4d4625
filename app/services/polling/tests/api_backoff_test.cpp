#include "app/services/polling/api_backoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include "lib/time/virtual_clock.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Hands out the draws a test scripts, then 0.5 (no jitter).
class ScriptedRandom final : public toolkit::async::RandomSource {
 public:
  std::int64_t nextInt(std::int64_t) override { return 0; }
  double nextDouble() override {
    if (draws.empty()) return 0.5;
    const double d = draws.front();
    draws.pop_front();
    return d;
  }
  bool nextBool() override { return false; }
  std::deque<double> draws;
};

namespace http = toolkit::http;
using http::FailureCause;
using http::FailureKind;

// A failure without an answer, as the HTTP layer reports it.
http::HttpException transportFailure(FailureKind kind, FailureCause cause = FailureCause::none, std::string message = "",
                                     int osError = 0) {
  return http::HttpException::transport(kind, nullptr, http::TransportError{cause, osError, 0, std::move(message)});
}

std::exception_ptr connectionError() { return std::make_exception_ptr(transportFailure(FailureKind::connectionError)); }

// A failed request that got an answer (a 503).
std::exception_ptr answered503() {
  http::Response response;
  response.statusCode = 503;
  return std::make_exception_ptr(http::HttpException::badStatus(std::move(response)));
}

class ApiBackoffTest : public ::testing::Test {
 protected:
  // The pause that one counted failure sets now, in ms from now.
  std::int64_t pauseAfterFailure() {
    const bool wasAllowed = backoff.allow();  // starts the stopwatch too
    const auto before = backoff.blockedUntilMs();
    backoff.observe(connectionError());
    EXPECT_TRUE(wasAllowed);
    EXPECT_NE(backoff.blockedUntilMs(), before);
    return *backoff.blockedUntilMs() - std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  }
  void pass(time::Duration d) {
    clock.advance(d);
    elapsed += d;
  }

  time::VirtualClock clock;
  ScriptedRandom random;
  ApiBackoff backoff{clock, random};
  time::Duration elapsed{};
};

TEST_F(ApiBackoffTest, PausesFollowTheScheduleWithinTwentyPercent) {
  struct Step {
    double draw;
    std::int64_t expectedMs;
  };
  // r = 0 gives -20 %, r -> 1 gives +20 %, r = 0.5 none.
  const Step steps[] = {{0.5, 30'000}, {0.0, 48'000}, {0.999999, 144'000}, {0.5, 300'000}, {0.25, 540'000}, {0.5, 600'000}};
  for (const Step& step : steps) {
    random.draws = {step.draw};
    const std::int64_t pause = pauseAfterFailure();
    EXPECT_EQ(pause, step.expectedMs);
    pass(std::chrono::milliseconds(pause - 1));
    EXPECT_FALSE(backoff.allow());
    pass(1ms);
    EXPECT_TRUE(backoff.allow());
  }
  EXPECT_EQ(backoff.failures(), ApiBackoff::kMaxFailures);
}

TEST_F(ApiBackoffTest, AFailureDuringAPauseDoesNotLengthenIt) {
  pauseAfterFailure();
  const auto until = backoff.blockedUntilMs();
  pass(10s);
  backoff.observe(connectionError());
  EXPECT_EQ(backoff.blockedUntilMs(), until);
  EXPECT_EQ(backoff.failures(), 1);
}

TEST_F(ApiBackoffTest, OnlyNetworkLevelFailuresCount) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    bool counted;
  };
  const Case cases[] = {
      {"connect time-out", std::make_exception_ptr(transportFailure(FailureKind::connectTimeout)), true},
      {"connection error", connectionError(), true},
      {"socket error beneath", std::make_exception_ptr(transportFailure(FailureKind::other, FailureCause::socket, "reset")), true},
      {"host lookup beneath", std::make_exception_ptr(transportFailure(FailureKind::other, FailureCause::hostLookup)), true},
      {"TLS beneath", std::make_exception_ptr(transportFailure(FailureKind::other, FailureCause::tlsHandshake)), false},
      {"answer too large", std::make_exception_ptr(http::HttpException::responseTooLarge(nullptr)), false},
      {"send time-out", std::make_exception_ptr(transportFailure(FailureKind::sendTimeout)), false},
      {"receive time-out", std::make_exception_ptr(transportFailure(FailureKind::receiveTimeout)), false},
      {"bad certificate", std::make_exception_ptr(transportFailure(FailureKind::badCertificate, FailureCause::tlsHandshake)), false},
      {"cancelled", std::make_exception_ptr(http::HttpException::cancelled(nullptr, "left")), false},
      {"not an HTTP failure", std::make_exception_ptr(std::runtime_error("other")), false},
  };
  for (const Case& c : cases) {
    ApiBackoff fresh(clock, random);
    fresh.observe(c.failure);
    EXPECT_EQ(fresh.failures(), c.counted ? 1 : 0) << c.name;
  }
}

TEST_F(ApiBackoffTest, AnAnswerEndsThePauseSilentlyAndAResetNotifiesOnlyWhenItClearsSomething) {
  int notified = 0;
  backoff.resets().addListener([&] { ++notified; });
  backoff.reset("resume");
  EXPECT_EQ(notified, 0) << "nothing to clear";

  pauseAfterFailure();
  backoff.observe(answered503());
  EXPECT_TRUE(backoff.allow());
  EXPECT_EQ(backoff.failures(), 0);
  EXPECT_EQ(notified, 0);

  pauseAfterFailure();
  backoff.reset("wake");
  EXPECT_TRUE(backoff.allow());
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(backoff.resets().value(), 1);
}

TEST(ApiBackoffClassTest, ClassifiesFailures) {
  using K = FailureKind;
  using C = FailureCause;
  http::Response answer;
  answer.statusCode = 503;
  struct Case {
    const char* name;
    http::HttpException failure;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"answered", http::HttpException::badStatus(answer), std::nullopt},
      {"connect time-out", transportFailure(K::connectTimeout), "timeout"},
      {"TLS", transportFailure(K::other, C::tlsHandshake, "handshake"), "tls"},
      {"host lookup", transportFailure(K::connectionError, C::hostLookup, "Could not resolve host: api"), "dns"},
      {"lookup told by the message", transportFailure(K::other, C::socket, "Failed host lookup: 'api'"), "dns"},
      {"no address", transportFailure(K::connectionError, C::socket, "No address associated with hostname"), "dns"},
      {"timed out", transportFailure(K::other, C::socket, "Connection timed out"), "timeout"},
      {"socket", transportFailure(K::other, C::socket, "broken"), "socket"},
      {"refused", transportFailure(K::other, C::socket, "refused", 10061), "refused"},
      {"unknown number", transportFailure(K::other, C::socket, "odd", 12345), "errno_12345"},
      {"connection error", transportFailure(K::connectionError), "socket"},
      {"receive time-out", transportFailure(K::receiveTimeout), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ApiBackoff::networkErrorCode(c.failure), c.code) << c.name;
  EXPECT_EQ(ApiBackoff::errnoClass(-2), "dns");
  EXPECT_EQ(ApiBackoff::errnoClass(113), "unreachable");
  EXPECT_EQ(ApiBackoff::errnoClass(104), "reset");
  EXPECT_EQ(ApiBackoff::errnoClass(110), "timeout");
  EXPECT_EQ(ApiBackoff::errnoClass(7), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
