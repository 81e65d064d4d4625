// The picker's latency refresher on virtual time: what is due and why, how many locations are
// measured at once, what lands in the latency cache, the status rows read from the shared
// state, and a keep-going test that stops a refresh.

#include "app/features/best_location/picker/picker_rtt_refresher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/best_location/picker/tests/scripted_probe.h"
#include "app/features/best_location/picker/tests/test_catalogue.h"
#include "app/features/best_location/probes/https_location_probe.h"
#include "app/services/local_stores/tests/local_store_test.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace cat = test_catalogue;

// Used both as the fingerprint given to the vantage and in `context()`. The two must agree, or
// rows written by a refresh would seem to come from another network.
constexpr const char* kNetwork = "eth0=192.168.1.20";

// Gives the locations as the packages spell them, not as trimmed, lower-cased keys, so an
// expectation also shows which package was picked.
std::vector<std::string> locationsOf(const std::vector<VpnPackage>& packages) {
  std::vector<std::string> out;
  for (const VpnPackage& p : packages) out.push_back(p.location.value_or(""));
  return out;
}

// Sets up the same shared state as a running app would have, with a fixed network and a loaded
// cache, and clears it again afterwards because it outlives each test.
class PickerRttRefresherTest : public testing::LocalStoreTest {
 protected:
  PickerRttRefresherTest() {
    LocationRttCache::reset();
    PickerRttRefresher::resetForTest();
    // A known network without a tunnel, so measurements carry a context.
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>(kNetwork)); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
    await(LocationRttCache::load());
  }
  ~PickerRttRefresherTest() override {
    // Lets queued work finish before the sources and the shared state are taken away from under
    // it.
    executor.runUntilIdle();
    RttVantage::setSources({});
    PickerRttRefresher::resetForTest();
    LocationRttCache::reset();
  }

  // The context a refresh measures under (client country "de" is none here: no country is
  // flagged as the client's).
  std::string context() const { return RttVantage::contextText(false, kNetwork, std::nullopt); }

  // Runs one refresh to its end on virtual time and gives its count of successes. The task stays
  // in a local until the wait is over.
  int refresh(const std::vector<VpnCountry>& countries, std::function<bool()> keepGoing = {}) {
    async::Task<int> t = PickerRttRefresher::refresh(countries, std::move(keepGoing), probe);
    return await(t.future());
  }

  std::shared_ptr<testing::ScriptedProbe> probe = std::make_shared<testing::ScriptedProbe>(executor);
};

TEST_F(PickerRttRefresherTest, DueTakesOnePackagePerMeasurableLocation) {
  // Three spellings of one location count once, under the first package. "ber" has no probe
  // address, "muc" has one that is plain http and "6" has no location, so these three drop out and
  // "fra" and "ams" remain.
  const std::vector<VpnCountry> countries = {
      cat::country("de", "Germany",
                   {cat::package("1", "fra", "Frankfurt"), cat::package("2", " FRA ", "Frankfurt"),
                    cat::package("3", "fra", "Frankfurt"), cat::package("4", "ber", "Berlin", std::nullopt),
                    cat::package("5", "muc", "Munich", std::string("http://127.0.0.1/plain"))}),
      cat::country("nl", "Netherlands", {cat::package("6", "", "Nowhere"), cat::package("7", "ams", "Amsterdam")}),
  };
  EXPECT_EQ(locationsOf(PickerRttRefresher::due(countries, context())), (std::vector<std::string>{"fra", "ams"}));

  // Measured: fra is asked once although three packages stand there.
  EXPECT_EQ(refresh(countries), 2);
  // The order matters too: the probe is asked in the order that `due` gives.
  EXPECT_EQ(probe->asked, (std::vector<std::string>{"fra", "ams"}));
}

TEST_F(PickerRttRefresherTest, AFreshRowIsDueOnlyUnderAnotherContext) {
  const std::vector<VpnCountry> countries = {cat::country("de", "Germany", {cat::package("1", "fra", "Frankfurt")})};
  const time::WallTime start = clock.wallNow();
  struct Case {
    const char* name;
    time::Duration age;
    std::optional<std::string> rowContext;
    std::optional<std::string> asked;
    bool due;
  };
  const std::string here = context();
  // The five-minute limit is inclusive: at 300 s a row is still fresh, at 301 s it is due. Another
  // context makes even a young row due, but with no current context there is nothing to compare
  // and age alone decides.
  const std::vector<Case> cases = {
      {"4 min old, same context", 4min, here, here, false},
      {"4 min old, another context", 4min, std::string("d:0000000000000000:"), here, true},
      {"4 min old, no context now (tunnel up)", 4min, here, std::nullopt, false},
      {"5 min old, same context", 5min, here, here, false},
      {"5 min 1 s old, same context", 5min + 1s, here, here, true},
      {"a day old counts as none", 25h, here, here, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationRttCache::reset();
    // The clock goes back to the start before the record, because the row is stamped with the
    // current wall time and the case's age is added afterwards.
    clock.setWallTime(start);
    // Checked because a location without a row is due anyway, so a record that failed would let
    // the cases expecting `true` pass for the wrong reason.
    ASSERT_TRUE(LocationRttCache::record("fra", 30, LocationRttCache::kSourcePicker, {.context = c.rowContext}));
    clock.setWallTime(start + c.age);
    EXPECT_EQ(PickerRttRefresher::due(countries, c.asked).size(), c.due ? 1u : 0u);
  }
}

TEST_F(PickerRttRefresherTest, LocationsWithoutARowComeFirstThenTheOldestRow) {
  const time::WallTime start = clock.wallNow();
  LocationRttCache::record("ams", 30, LocationRttCache::kSourcePicker);
  clock.setWallTime(start + 1min);
  LocationRttCache::record("fra", 30, LocationRttCache::kSourcePicker);
  // An hour on, the rows are 60 and 59 minutes old. Both must be past five minutes, or they would
  // be left out instead of sorted.
  clock.setWallTime(start + 1h);
  const std::vector<VpnCountry> countries = {
      cat::country("de", "Germany", {cat::package("1", "fra", "Frankfurt"), cat::package("2", "ber", "Berlin")}),
      cat::country("nl", "Netherlands", {cat::package("3", "ams", "Amsterdam")}),
      cat::country("pl", "Poland", {cat::package("4", "waw", "Warsaw")}),
  };
  // "ber" and "waw" have no row and keep catalogue order. Then "ams", recorded a minute before
  // "fra", comes first although the catalogue lists it later.
  EXPECT_EQ(locationsOf(PickerRttRefresher::due(countries, context())),
            (std::vector<std::string>{"ber", "waw", "ams", "fra"}));
}

TEST_F(PickerRttRefresherTest, AFailedLocationWaitsAMinuteAndASuccessClearsIt) {
  const std::vector<VpnCountry> countries = {cat::country("de", "Germany", {cat::package("1", "fra", "Frankfurt")})};
  const std::vector<VpnPackage>& packages = countries.front().packages;
  // An empty latency is how the probe reports a failure; it still answers after its usual delay.
  probe->answers["fra"] = {.latency = std::nullopt};
  EXPECT_EQ(refresh(countries), 0);
  EXPECT_EQ(PickerRttRefresher::statusOf(packages), PickerRttStatus::unavailable);
  EXPECT_TRUE(PickerRttRefresher::allFailed(packages));
  // A failure lives only in the refresher's marks and writes no row to the cache.
  EXPECT_FALSE(LocationRttCache::of("fra"));

  const time::WallTime failedAt = clock.wallNow();
  // The wait is measured on the wall clock and ends at exactly 60 s: at 59 s the location is held
  // back, at 60 s it is due again.
  clock.setWallTime(failedAt + 59s);
  EXPECT_TRUE(PickerRttRefresher::due(countries, context()).empty());
  clock.setWallTime(failedAt + 60s);
  ASSERT_EQ(PickerRttRefresher::due(countries, context()).size(), 1u);

  probe->answers["fra"] = {.latency = std::chrono::microseconds(22'700)};
  EXPECT_EQ(refresh(countries), 1);
  // Success removes the failure mark, and with a number in the cache the row has no status to
  // show.
  EXPECT_EQ(PickerRttRefresher::statusOf(packages), std::nullopt);
  EXPECT_FALSE(PickerRttRefresher::allFailed(packages));
  ASSERT_TRUE(LocationRttCache::of("fra"));
  // 22.7 ms is cut to 22, not rounded to 23.
  EXPECT_EQ(LocationRttCache::of("fra")->ms, 22);
}

TEST_F(PickerRttRefresherTest, MeasurementsLandInTheCacheAsWholeMillisecondsOfAtLeastOne) {
  const std::vector<VpnCountry> countries = {
      cat::country("de", "Germany", {cat::package("1", "fra", "Frankfurt"), cat::package("2", "ber", "Berlin")})};
  // 0.4 ms would be cut to 0, so it is raised to 1; 35.9 ms becomes 35.
  probe->answers["fra"] = {.latency = std::chrono::microseconds(400)};
  probe->answers["ber"] = {.latency = std::chrono::microseconds(35'900)};
  // The counter is shared and does not start from zero for each test, so the check below compares
  // the difference: one change for each of the two rows.
  const int cacheChanges = LocationRttCache::changes().value();
  EXPECT_EQ(refresh(countries), 2);
  const std::optional<LocationRtt> fra = LocationRttCache::of("fra");
  ASSERT_TRUE(fra);
  EXPECT_EQ(fra->ms, 1);
  EXPECT_EQ(fra->src, "picker_probe");
  EXPECT_EQ(fra->ctx, context());
  EXPECT_EQ(LocationRttCache::of("ber")->ms, 35);
  EXPECT_EQ(LocationRttCache::changes().value(), cacheChanges + 2);
}

TEST_F(PickerRttRefresherTest, AtMostEightMeasureAtOnce) {
  struct Case {
    int locations;
    int mostAtOnce;
  };
  // Twelve locations fill all eight places and the last four wait for a free one; four locations
  // never need more than four.
  for (const Case& c : std::vector<Case>{{12, 8}, {4, 4}}) {
    SCOPED_TRACE(c.locations);
    PickerRttRefresher::resetForTest();
    LocationRttCache::reset();
    // A new probe starts its peak and its list of asked locations from nothing; the peak of 8
    // would otherwise carry over into the second case.
    probe = std::make_shared<testing::ScriptedProbe>(executor);
    std::vector<VpnPackage> packages;
    for (int i = 0; i < c.locations; ++i) packages.push_back(cat::package(std::to_string(i), "loc-" + std::to_string(c.locations) + "-" + std::to_string(i), "City"));
    // (Locations of their own: the rows of the first case are stored and load again.)
    EXPECT_EQ(refresh({cat::country("de", "Germany", packages)}), c.locations);
    EXPECT_EQ(probe->mostInFlight, c.mostAtOnce);
    EXPECT_EQ(static_cast<int>(probe->asked.size()), c.locations);
  }
}

TEST_F(PickerRttRefresherTest, RowsSayMeasuringWhileARefreshRunsAndChangesAreRaised) {
  const std::vector<VpnCountry> countries = {cat::country("de", "Germany", {cat::package("1", "fra", "Frankfurt")})};
  const std::vector<VpnPackage>& packages = countries.front().packages;
  EXPECT_EQ(PickerRttRefresher::statusOf(packages), std::nullopt) << "not seen yet";
  const int before = PickerRttRefresher::changes().value();
  async::Task<int> t = PickerRttRefresher::refresh(countries, {}, probe);
  // Brings the refresh as far as the probe's 100 ms delay without passing it, so the location can
  // be observed while it is being measured.
  executor.runUntilIdle();
  EXPECT_EQ(PickerRttRefresher::statusOf(packages), PickerRttStatus::measuring);
  EXPECT_FALSE(PickerRttRefresher::allFailed(packages)) << "still running";
  EXPECT_TRUE(PickerRttRefresher::due(countries, context()).empty()) << "a running location is not due twice";
  EXPECT_EQ(await(t.future()), 1);
  // Once the measurement is in the cache the row shows its number, so the status is none again, as
  // it was before the location was seen.
  EXPECT_EQ(PickerRttRefresher::statusOf(packages), std::nullopt);
  // Running set, one measurement finished, the refresh's end.
  EXPECT_EQ(PickerRttRefresher::changes().value(), before + 3);
}

TEST_F(PickerRttRefresherTest, ARowWithoutProbeAddressesIsUnmeasuredOnceSeen) {
  const std::vector<VpnCountry> countries = {
      cat::country("de", "Germany", {cat::package("1", "fra", "Frankfurt", std::nullopt)})};
  const std::vector<VpnPackage>& packages = countries.front().packages;
  EXPECT_EQ(PickerRttRefresher::statusOf(packages), std::nullopt);
  const int before = PickerRttRefresher::changes().value();
  // With no probe address nothing is due, yet the refresh marks the location as seen, and this
  // turns the status from none to unmeasured.
  EXPECT_EQ(refresh(countries), 0);
  EXPECT_EQ(PickerRttRefresher::changes().value(), before + 1) << "nothing due still ends with a change";
  EXPECT_EQ(PickerRttRefresher::statusOf(packages), PickerRttStatus::unmeasured);
  EXPECT_FALSE(PickerRttRefresher::allFailed(packages)) << "nothing measurable has not failed";
  EXPECT_TRUE(probe->asked.empty());
}

TEST_F(PickerRttRefresherTest, AKeepGoingTestThatTurnsFalseStopsTakingLocations) {
  std::vector<VpnPackage> packages;
  for (int i = 0; i < 12; ++i) packages.push_back(cat::package(std::to_string(i), "loc-" + std::to_string(i), "City"));
  const std::vector<VpnCountry> countries = {cat::country("de", "Germany", packages)};
  bool keepGoing = true;
  // The lambda reads `keepGoing` by reference, so the change made below reaches the refresh while
  // it runs.
  async::Task<int> t = PickerRttRefresher::refresh(countries, [&] { return keepGoing; }, probe);
  executor.runUntilIdle();
  EXPECT_EQ(probe->asked.size(), 8u);
  keepGoing = false;
  // The test is asked before a location is taken, not during a measurement. The eight already
  // started finish and count, and the other four are not begun.
  EXPECT_EQ(await(t.future()), 8) << "the measurements under way finish and count";
  EXPECT_EQ(probe->asked.size(), 8u);
  // The untried locations are not left marked as running.
  EXPECT_EQ(PickerRttRefresher::statusOf({packages.back()}), std::nullopt);
  // Of twelve locations, eight now have a fresh row and are left out, which leaves four.
  EXPECT_EQ(PickerRttRefresher::due(countries, context()).size(), 4u);

  // False from the start: nothing is measured.
  probe->asked.clear();
  // Four locations are due here, so the count of 0 comes from the keep-going test and not from an
  // empty list.
  EXPECT_EQ(refresh(countries, [] { return false; }), 0);
  EXPECT_TRUE(probe->asked.empty());
}

TEST_F(PickerRttRefresherTest, AMeasurementIsGivenUpAfterTwentyFiveSeconds) {
  const std::vector<VpnCountry> countries = {cat::country("de", "Germany", {cat::package("1", "fra", "Frankfurt")})};
  probe->answers["fra"] = {.hang = true};
  const time::MonoTime start = clock.now();
  EXPECT_EQ(refresh(countries), 0);
  // The probe itself never answers, so the refresher's own limit must end the wait. The time is
  // virtual and comes out at exactly 25 s.
  EXPECT_EQ(clock.now() - start, 25s);
  // Giving up counts as a failure like any other, so the location also gets the one-minute wait.
  EXPECT_EQ(PickerRttRefresher::statusOf(countries.front().packages), PickerRttStatus::unavailable);
}

TEST(PickerRttStockProbeTest, OneSampleAndFiveSeconds) {
  LocationProbeHandle handle = PickerRttRefresher::stockProbe();
  // The sample count and the time-out belong to the concrete HTTPS probe, so the test has to cast
  // down from the general interface to read them.
  auto* https = dynamic_cast<HttpsLocationProbe*>(handle.probe.get());
  ASSERT_NE(https, nullptr);
  EXPECT_EQ(https->samples(), 1);
  EXPECT_EQ(https->timeout(), std::chrono::seconds(5));
  // Calling an empty `std::function` throws, so the close action is checked before it is used.
  ASSERT_TRUE(handle.close);
  handle.close();
}

}  // namespace
}  // namespace korvel::app
