#include "app/services/api/speed_server_clock.h"

#include <gtest/gtest.h>

#include "app/services/api/speed_recovery_failure.h"
#include "lib/time/http_date.h"
#include "lib/time/virtual_clock.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

TEST(SpeedServerClock, KeepsOnlyAFreshAnswerOfTheCurrentBase) {
  const std::string base = "https://api.korvelvpn.test/api";
  const SpeedClockObservation good{.age = std::nullopt,
                                   .currentBase = base,
                                   .date = "Sun, 06 Nov 1994 08:49:37 GMT",
                                   .requestBase = base,
                                   .elapsed = 200ms,
                                   .status = 200,
                                   .url = base + "/health"};
  struct Case {
    const char* name;
    SpeedClockObservation observation;
    bool kept;
  };
  auto with = [&](auto change) {
    SpeedClockObservation o = good;
    change(o);
    return o;
  };
  const Case cases[] = {
      {"fresh", good, true},
      {"fresh from a cache (age 0)", with([](auto& o) { o.age = "0"; }), true},
      {"cached (age 12)", with([](auto& o) { o.age = "12"; }), false},
      {"age that is no number", with([](auto& o) { o.age = "soon"; }), false},
      {"plain http", with([](auto& o) { o.url = "http://api.korvelvpn.test/api/health"; }), false},
      {"another base", with([](auto& o) { o.requestBase = "https://api.korvel-backup.test/api"; }), false},
      {"under no base", with([](auto& o) { o.requestBase = std::nullopt; }), false},
      {"status 204", with([](auto& o) { o.status = 204; }), true},
      {"status 304", with([](auto& o) { o.status = 304; }), false},
      {"5 s", with([](auto& o) { o.elapsed = 5s; }), true},
      {"over 5 s", with([](auto& o) { o.elapsed = 5001ms; }), false},
      {"no date", with([](auto& o) { o.date = std::nullopt; }), false},
      {"obsolete date form", with([](auto& o) { o.date = "Sunday, 06-Nov-94 08:49:37 GMT"; }), false},
      {"not a date", with([](auto& o) { o.date = "yesterday"; }), false},
  };
  for (const Case& c : cases) {
    time::VirtualClock clock;
    SpeedServerClock speed(clock);
    clock.advance(3s);
    speed.observe(c.observation);
    ASSERT_EQ(speed.sample().has_value(), c.kept) << c.name;
    if (!c.kept) continue;
    EXPECT_EQ(time::toUnixMillis(speed.sample()->serverTime), 784111777000) << c.name;
    EXPECT_EQ(speed.sample()->observedAt, clock.now()) << c.name;
    EXPECT_EQ(speed.sample()->base, base) << c.name;
  }
}

// The code of the failure `read` throws, or "" when it answers.
template <class F>
std::string failureOf(F read) {
  try {
    (void)read();
    return "";
  } catch (const SpeedRecoveryFailure& f) {
    return f.code();
  }
}

TEST(SpeedServerClock, AReadingIsTrustedForThirtySecondsAndOnlyOnItsBase) {
  const std::string base = "https://api.korvelvpn.test/api";
  time::VirtualClock clock;
  SpeedServerClock speed(clock);
  EXPECT_EQ(failureOf([&] { return speed.current(base); }), "clock_unavailable") << "no reading yet";

  speed.observe({.currentBase = base, .date = "Tue, 29 Dec 2026 12:00:00 GMT", .requestBase = base,
                 .elapsed = 300ms, .status = 200, .url = base + "/health"});
  const time::WallTime noon = time::toWallTime(*time::parseHttpDate("Tue, 29 Dec 2026 12:00:00 GMT", clock.wallNow())).value();
  // The device's own wall clock plays no part.
  clock.setWallTime(time::fromUnixMillis(0));
  clock.advance(10500ms);
  EXPECT_EQ(speed.current(base), noon + 10500ms);
  EXPECT_EQ(speed.fixedDeadline(base), unixSecondsFloor(noon) + 130) << "12:02:10";

  clock.advance(18500ms);
  EXPECT_EQ(speed.current(base), noon + 29s);
  EXPECT_EQ(failureOf([&] { return speed.current("https://api.korvel-backup.test/api"); }), "clock_unavailable")
      << "another base";
  clock.advance(1s);
  EXPECT_EQ(speed.current(base), noon + 30s) << "30 s is still trusted";
  clock.advance(1s);
  EXPECT_EQ(failureOf([&] { return speed.current(base); }), "clock_unavailable") << "31 s";
  EXPECT_EQ(failureOf([&] { return speed.fixedDeadline(base); }), "clock_unavailable");
}

}  // namespace
}  // namespace korvel::app
