// The entry-city picker's rules that need no screen: modes read from outside, the cities a
// service is known to have had, which chips may be chosen, the time left on a cooldown and
// its countdown text.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "app/models/service_entry_cities.h"
#include "app/widgets/settings/entry_city/entry_city_modes.h"
#include "lib/json/json.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

TEST(EntryCityModesTest, AModeIsOneOfTheFourTrimmedAndInLowerCase) {
  EXPECT_EQ(entryCityModes(), (std::vector<std::string>{"auto", "mow", "led", "ovb"}));
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {" LED ", "led"}, {"Auto", "auto"}, {"ovb", "ovb"}, {"kaz", std::nullopt}, {"", std::nullopt}, {"msk", std::nullopt},
  };
  for (const auto& [text, mode] : cases) EXPECT_EQ(entryCityModeOf(text), mode) << "'" << text << "'";
}

TEST(EntryCityModesTest, OnlyTheThreeCitiesAreRemembered) {
  std::set<std::string> assigned;
  for (const char* code : {" Mow ", "auto", "", "kaz", "OVB", "mow"}) rememberAssignedCity(assigned, code);
  EXPECT_EQ(assigned, (std::set<std::string>{"mow", "ovb"}));
}

TEST(EntryCityModesTest, AChipMayBeChosenWhenAutoSelectedAssignedOrListedAsAvailable) {
  const ServiceEntryCitiesState loaded = ServiceEntryCitiesState::fromJson(
      json::Json{{"paired", true},
                 {"current_city", "mow"},
                 {"selected_mode", "mow"},
                 {"cities", json::Json::array({json::Json{{"code", "mow"}, {"available", false}},
                                               json::Json{{"code", "led"}, {"available", false}},
                                               json::Json{{"code", "ovb"}, {"available", false}}})}});
  const std::set<std::string> assigned{"led"};
  struct Case {
    std::string code;
    std::string selected;
    bool withState;
    bool choosable;
  } cases[] = {
      {"auto", "ovb", true, true},   // always
      {"ovb", "ovb", true, true},    // the selected mode
      {" LED", "auto", true, true},  // once assigned
      {"mow", "auto", true, true},   // the state's own current city
      {"ovb", "auto", true, false},  // listed as full
      {"ovb", "auto", false, true},  // nothing loaded: every city
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entryCityChoosable(c.code, c.selected, assigned, c.withState ? &loaded : nullptr), c.choosable)
        << c.code << " selected " << c.selected << (c.withState ? " loaded" : "");
  }
}

TEST(EntryCityModesTest, TheTimeLeftCountsAStartedSecondAndNeverPassesTheTicks) {
  const time::MonoTime now{std::chrono::seconds(1000)};
  struct Case {
    std::optional<time::MonoTime> end;
    std::int64_t countdown;
    std::int64_t left;
  } cases[] = {
      {std::nullopt, 30, 0},
      {now + 30s, 0, 0},
      {now - 1s, 30, 0},
      {now, 30, 0},
      {now + 30s, 30, 30},
      {now + 29500ms, 30, 30},  // a started second counts in full
      {now + 30s, 12, 12},      // the ticks left bound it
      {now + 200ms, 5, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entryCityCooldownLeft(c.end, c.countdown, now), c.left)
        << (c.end ? std::to_string((*c.end - now).count()) : std::string("no end")) << " / " << c.countdown;
  }
}

TEST(EntryCityModesTest, TheCountdownReadsMinutesAndTwoDigitSeconds) {
  const std::pair<std::int64_t, std::string> cases[] = {
      {95, "1:35"}, {600, "10:00"}, {90, "1:30"}, {59, "0:59"}, {5, "0:05"}, {0, "0:00"}, {-3, "0:00"}, {3725, "62:05"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(entryCityCooldownClock(seconds), text) << seconds;
}

}  // namespace
}  // namespace korvel::app
