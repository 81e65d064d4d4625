#include "app/services/polling/api_backoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>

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

TransportError connectionError() { return {TransportErrorKind::connectionError}; }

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
    TransportError error;
    bool counted;
  };
  const Case cases[] = {
      {{TransportErrorKind::connectionTimeout}, true},
      {{TransportErrorKind::connectionError}, true},
      {{TransportErrorKind::unknown, false, TransportCause::socket, "reset"}, true},
      {{TransportErrorKind::unknown, false, TransportCause::other}, false},
      {{TransportErrorKind::sendTimeout}, false},
      {{TransportErrorKind::receiveTimeout}, false},
      {{TransportErrorKind::badCertificate}, false},
      {{TransportErrorKind::cancel}, false},
  };
  for (const Case& c : cases) {
    ApiBackoff fresh(clock, random);
    fresh.observe(c.error);
    EXPECT_EQ(fresh.failures(), c.counted ? 1 : 0) << static_cast<int>(c.error.kind);
  }
}

TEST_F(ApiBackoffTest, AnAnswerEndsThePauseSilentlyAndAResetNotifiesOnlyWhenItClearsSomething) {
  int notified = 0;
  backoff.resets().addListener([&] { ++notified; });
  backoff.reset("resume");
  EXPECT_EQ(notified, 0) << "nothing to clear";

  pauseAfterFailure();
  backoff.observe(TransportError{TransportErrorKind::badResponse, /*hasResponse=*/true});  // a 503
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
  using K = TransportErrorKind;
  using C = TransportCause;
  struct Case {
    TransportError error;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {{K::badResponse, true}, std::nullopt},
      {{K::connectionTimeout}, "timeout"},
      {{K::unknown, false, C::tls, "handshake"}, "tls"},
      {{K::unknown, false, C::socket, "Failed host lookup: 'api'"}, "dns"},
      {{K::connectionError, false, C::socket, "No address associated with hostname"}, "dns"},
      {{K::unknown, false, C::socket, "Connection timed out"}, "timeout"},
      {{K::unknown, false, C::socket, "broken"}, "socket"},
      {{K::unknown, false, C::socket, "refused", 10061}, "refused"},
      {{K::unknown, false, C::socket, "odd", 12345}, "errno_12345"},
      {{K::connectionError}, "socket"},
      {{K::receiveTimeout}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ApiBackoff::networkErrorCode(c.error), c.code) << c.error.causeMessage;
  EXPECT_EQ(ApiBackoff::errnoClass(-2), "dns");
  EXPECT_EQ(ApiBackoff::errnoClass(113), "unreachable");
  EXPECT_EQ(ApiBackoff::errnoClass(104), "reset");
  EXPECT_EQ(ApiBackoff::errnoClass(110), "timeout");
  EXPECT_EQ(ApiBackoff::errnoClass(7), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
