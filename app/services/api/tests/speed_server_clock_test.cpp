#include "app/services/api/speed_server_clock.h"

#include <gtest/gtest.h>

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
      {"age that is no number", with([](auto& o) { o.age = "soon"; }), true},
      {"cached (age 0)", with([](auto& o) { o.age = "0"; }), false},
      {"cached (age 30)", with([](auto& o) { o.age = "30"; }), false},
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

}  // namespace
}  // namespace korvel::app
