// The latency label of a picker row: its colour by value, its age line, and when it gives way
// to a status note or to nothing, read from the cache and the refresher's shared state.

#include "app/features/best_location/picker/location_rtt_label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/best_location/picker/tests/scripted_probe.h"
#include "app/features/best_location/picker/tests/test_catalogue.h"
#include "app/services/local_stores/tests/local_store_test.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/widgets/home/banners/location_views.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace ui = toolkit::ui;
namespace cat = test_catalogue;

// Each limit is tested on both sides: 60 ms is the last green and 61 the first amber, 150 the last
// amber and 151 the first muted blue. Moving a limit by one millisecond breaks a case here.
TEST(LocationRttLabelColourTest, GreenAmberAndMutedBlueAtTheirBoundaries) {
  struct Case {
    int ms;
    std::uint32_t colour;
  };
  const std::vector<Case> cases = {{1, LocationRttLabel::kGreen},   {60, LocationRttLabel::kGreen},
                                   {61, LocationRttLabel::kAmber},  {150, LocationRttLabel::kAmber},
                                   {151, LocationRttLabel::kMutedBlue}, {900, LocationRttLabel::kMutedBlue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(LocationRttLabel::colourOf(c.ms), ui::Color(c.colour));
  }
}

// The cache, the refresher and the vantage keep their state in statics, so one test's rows and
// marks would reach the next. The fixture therefore resets them both before and after each test.
class LocationRttLabelTest : public testing::LocalStoreTest {
 protected:
  LocationRttLabelTest() {
    LocationRttCache::reset();
    PickerRttRefresher::resetForTest();
    // Fixed answers stand in for the machine's real network, so a refresh runs under the same
    // vantage wherever the test runs.
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>("eth0=10.0.0.2")); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
    // The cache is loaded up front, so the tests can record and read rows at once without waiting
    // for the store.
    await(LocationRttCache::load());
  }
  ~LocationRttLabelTest() override {
    // Work already queued runs first, while the sources and the shared state it may use are still
    // in place.
    executor.runUntilIdle();
    RttVantage::setSources({});
    PickerRttRefresher::resetForTest();
    LocationRttCache::reset();
  }

  static std::shared_ptr<const toolkit::l10n::Localizations> texts() {
    const auto t = toolkit::l10n::Translations::parse(
        R"({"location_rtt_age_min": "{n} min ago", "location_rtt_age_h": "{n} h ago"})");
    return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), t,
                                                                 toolkit::l10n::Locale("en"), t);
  }

  // A row measured `age` ago.
  LocationRtt measuredAgo(time::Duration age) {
    // The row takes its time from the wall clock, so the clock is turned back for the record and
    // then restored. With an age of 12 minutes the row is stamped 12 minutes before `now`, and
    // whatever reads its age later sees exactly that.
    const time::WallTime now = clock.wallNow();
    clock.setWallTime(now - age);
    LocationRttCache::record("fra", 42, LocationRttCache::kSourcePicker);
    clock.setWallTime(now);
    return *LocationRttCache::of("fra");
  }

  std::shared_ptr<testing::ScriptedProbe> probe = std::make_shared<testing::ScriptedProbe>(executor);
};

TEST_F(LocationRttLabelTest, TheAgeLineStartsAfterTenMinutesAndTurnsToHours) {
  struct Case {
    time::Duration age;
    std::optional<std::string> text;
  };
  // Exactly 10 minutes still gives no text; one second more does. Units are cut, not rounded: 59
  // min 59 s stays "59 min ago" and 2 h 30 min becomes "2 h ago".
  const std::vector<Case> cases = {{4min, std::nullopt},      {10min, std::nullopt},       {10min + 1s, "10 min ago"},
                                   {12min, "12 min ago"},     {59min + 59s, "59 min ago"}, {60min, "1 h ago"},
                                   {2h + 30min, "2 h ago"}};
  for (const Case& c : cases) {
    // The trace is in seconds because 10 min and 10 min 1 s would look alike in minutes.
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::seconds>(c.age).count());
    // The cases grow older one by one, so the younger row of the case before is removed first.
    LocationRttCache::reset();
    EXPECT_EQ(LocationRttLabel::ageText(measuredAgo(c.age), *texts()), c.text);
  }
}

TEST_F(LocationRttLabelTest, OfPackagesIsTheBestCachedLatencyOfTheirLocations) {
  const std::vector<VpnPackage> packages = {cat::package("1", "fra", "Frankfurt"), cat::package("2", "FRA-2", "Frankfurt"),
                                            cat::package("3", "ber", "Berlin")};
  // With no row for any of the three locations there is no best value, and the answer is empty
  // rather than zero.
  EXPECT_FALSE(LocationRttLabel::ofPackages(packages));
  LocationRttCache::record("fra", 40);
  LocationRttCache::record("fra-2", 35);
  LocationRttCache::record("ber", 35);
  ASSERT_TRUE(LocationRttLabel::ofPackages(packages));
  // Of 40, 35 and 35 the lowest wins. Two locations tie, so the check reads only the milliseconds
  // and not which row was chosen.
  EXPECT_EQ(LocationRttLabel::ofPackages(packages)->ms, 35);
}

// What a row shows: the label (refreshing or not), a note, or nothing.
struct Shown {
  std::string kind;  // "label", "note", "nothing"
  std::string key;
  bool refreshing = false;
  std::string note;
};

// Turns a widget into plain values that can be compared. A null widget means the row shows
// nothing, and a widget of an unexpected type becomes "other", which matches no expectation and so
// fails the test. Keys are compared through their described text.
Shown shownBy(const ui::WidgetPtr& widget) {
  if (!widget) return {"nothing", "", false, ""};
  if (const auto* label = dynamic_cast<const LocationRttLabel*>(widget.get())) {
    return {"label", label->props.key ? label->props.key->describe() : "", label->props.refreshing, ""};
  }
  if (const auto* note = dynamic_cast<const LocationRttStatusNote*>(widget.get())) {
    return {"note", note->props.key ? note->props.key->describe() : "", false, note->props.textKey};
  }
  return {"other", "", false, ""};
}

// The steps build on each other: one hanging measurement stays under way through the first checks
// and fails later, while the cached row is swapped for older and younger ones.
TEST_F(LocationRttLabelTest, ARowShowsTheValueANoteOrNothing) {
  VpnCountry de = cat::country("de", "Germany", {cat::package("1", "fra", "Frankfurt")});
  const std::vector<VpnCity> cities = de.cities();
  // Stops the test here if the city list is empty, since `front()` is used on it below.
  ASSERT_EQ(cities.size(), 1u);

  // Never seen and never measured: nothing.
  EXPECT_EQ(shownBy(LocationRttLabel::forLocation(de)).kind, "nothing");

  // Seen, being measured, no value yet: the measuring note, keyed for the row.
  probe->answers["fra"] = {.hang = true};
  // The empty function sets no condition for going on. The task is kept in a local because its
  // measurement must stay under way until it is awaited further down.
  async::Task<int> running = PickerRttRefresher::refresh({de}, {}, probe);
  // Starts the measurement but does not move virtual time on, so the 25 s limit is not reached
  // yet.
  executor.runUntilIdle();
  Shown shown = shownBy(LocationRttLabel::forLocation(de, &cities.front()));
  EXPECT_EQ(shown.kind, "note");
  EXPECT_EQ(shown.note, "location_rtt_measuring");
  EXPECT_EQ(shown.key, ui::ValueKey<std::string>::make("location-rtt-status-de-" + cities.front().id)->describe());

  // A value 8 minutes old while being measured: the value, marked refreshing.
  measuredAgo(8min);
  shown = shownBy(LocationRttLabel::forLocation(de));
  EXPECT_EQ(shown.kind, "label");
  EXPECT_TRUE(shown.refreshing);
  EXPECT_EQ(shown.key, ui::ValueKey<std::string>::make("location-rtt-de")->describe());
  // 4 minutes old: fresh, shown as it stands.
  LocationRttCache::reset();
  // The measurement is still under way; only the age of the value has changed, and that alone
  // removes the refreshing mark.
  measuredAgo(4min);
  shown = shownBy(LocationRttLabel::forLocation(de));
  EXPECT_EQ(shown.kind, "label");
  EXPECT_FALSE(shown.refreshing);

  // The measurement fails: a stale value gives way to the unavailable note, a fresh one stays.
  await(running.future());
  LocationRttCache::reset();
  const LocationRtt stale = measuredAgo(12min);
  shown = shownBy(LocationRttLabel::noteOf(de.packages, stale, "location-rtt-de"));
  EXPECT_EQ(shown.kind, "note");
  EXPECT_EQ(shown.note, "location_rtt_unavailable");
  LocationRttCache::reset();
  const LocationRtt fresh = measuredAgo(2min);
  // The failure mark is still set here. A two-minute-old value outranks it, where the
  // twelve-minute-old one did not.
  EXPECT_EQ(shownBy(LocationRttLabel::noteOf(de.packages, fresh, "location-rtt-de")).kind, "label");
  // No value at all: the note.
  EXPECT_EQ(shownBy(LocationRttLabel::noteOf(de.packages, std::nullopt, "location-rtt-de")).note, "location_rtt_unavailable");
}

TEST_F(LocationRttLabelTest, AStaleValueOfAnUnmeasurableRowGivesWayToTheUnmeasuredNote) {
  // The explicit `nullopt` leaves the package without a probe address; leaving the argument out
  // would give it one on loopback.
  VpnCountry de = cat::country("de", "Germany", {cat::package("1", "fra", "Frankfurt", std::nullopt)});
  const LocationRtt stale = measuredAgo(12min);
  // Before any refresh saw it: the stale value with its age line.
  Shown shown = shownBy(LocationRttLabel::noteOf(de.packages, stale, "location-rtt-de"));
  EXPECT_EQ(shown.kind, "label");
  EXPECT_FALSE(shown.refreshing);
  // Nothing can be measured, so the count is 0, but the refresh still records the location as
  // seen. That is the only change between the two checks, which pass the same stale value.
  EXPECT_EQ(await(PickerRttRefresher::refresh({de}, {}, probe).future()), 0);
  shown = shownBy(LocationRttLabel::noteOf(de.packages, stale, "location-rtt-de"));
  EXPECT_EQ(shown.kind, "note");
  EXPECT_EQ(shown.note, "location_rtt_unmeasured");
}

}  // namespace
}  // namespace korvel::app
