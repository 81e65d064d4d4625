#include "platform/plugins/time_zone/linux_local_time_zone.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

struct TzCase {
  std::optional<std::string> tz;
  std::string expected;  // empty: whatever the host has, but a valid name
};

class LinuxLocalTimeZoneTest : public ::testing::TestWithParam<TzCase> {
 protected:
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
};

TEST_P(LinuxLocalTimeZoneTest, NamesTheZoneFromTzOrTheHost) {
  const TzCase c = GetParam();
  LinuxLocalTimeZone zone(ui, [c] { return c.tz; });
  auto name = zone.localTimeZone();
  ui.runUntilIdle();
  if (!c.expected.empty()) {
    EXPECT_EQ(name.value(), c.expected);
  } else {
    EXPECT_FALSE(name.value().empty());
    LinuxLocalTimeZone host(ui, [] { return std::optional<std::string>(); });
    EXPECT_EQ(name.value(), host.currentZoneName());
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, LinuxLocalTimeZoneTest,
                         ::testing::Values(TzCase{"Europe/Berlin", "Europe/Berlin"},
                                           TzCase{":America/New_York", "America/New_York"},
                                           TzCase{"Asia/Calcutta", "Asia/Calcutta"},
                                           TzCase{"Not/AZone", ""},
                                           TzCase{"", ""},
                                           TzCase{std::nullopt, ""}));

TEST(LinuxLocalTimeZoneListTest, ListsCanonicalZones) {
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  LinuxLocalTimeZone zone(ui);
  auto names = zone.availableTimeZones();
  ui.runUntilIdle();
  const auto& list = names.value();
  EXPECT_GT(list.size(), 300u);
  EXPECT_NE(std::find(list.begin(), list.end(), "Europe/Berlin"), list.end());
}

TEST(LinuxLocalTimeZoneOffsetTest, TheOffsetFollowsTheZoneAndItsDaylightSavingTime) {
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  struct Case {
    const char* zone;
    std::int64_t unixSeconds;
    int minutes;
  };
  const Case cases[] = {
      {"Europe/Berlin", 1736942400, 60},      // 15 Jan 2025
      {"Europe/Berlin", 1752580800, 120},     // 15 Jul 2025
      {"America/New_York", 1736942400, -300},
      {"Asia/Kolkata", 1752580800, 330},
      {"UTC", 1752580800, 0},
      {"Not/AZone", 1752580800, 0},           // unknown: the host's zone is used instead
  };
  for (const Case& c : cases) {
    LinuxLocalTimeZone zone(ui, [c] { return std::optional<std::string>(c.zone); });
    const time::WallTime at{std::chrono::seconds(c.unixSeconds)};
    if (std::string(c.zone) == "Not/AZone") {
      LinuxLocalTimeZone host(ui, [] { return std::optional<std::string>(); });
      EXPECT_EQ(zone.utcOffsetAt(at), host.utcOffsetAt(at)) << c.zone;
      continue;
    }
    EXPECT_EQ(zone.utcOffsetAt(at).count(), c.minutes) << c.zone << " at " << c.unixSeconds;
  }
}

}  // namespace
}  // namespace korvel::plugins
