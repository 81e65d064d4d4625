/*
 * Runs the controller against scripted probes on virtual time and checks its fields, the events it
 * writes to the diagnostic log and the rows it leaves in LocationRttCache. The fixture fakes the
 * network vantage, so a cached row is reused when its context equals the one directContext builds.
 * A test fills the scripts, calls make and then run; tests of cancelling start the run themselves
 * and move the clock to the moment of interest. The ranking and candidate rules need neither loop
 * nor fixture and are tested on plain entries.
 */
#include "app/features/best_location/controller/best_location_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/probes/https_download_probe.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/locations/location_probe.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/text/split.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

// Both the faked fingerprint and directContext use this text; if they differed, no cached row
// would match and the reuse tests would measure everything again.
constexpr const char* kNetwork = "eth0=192.168.1.20";

// Answers each package's scripted latency after `delay` on virtual time; none for a package
// without one. Counts what it measured and how many measurements ran at once.
class ScriptedProbe : public LocationProbe {
 public:
  async::Task<std::optional<time::Duration>> measure(VpnPackage package) override {
    return run(this, package.id);
  }
  void close() override {}

  // Whole milliseconds by package id. A package left out is a location that does not answer.
  std::map<std::string, int> ms;
  time::Duration delay = 100ms;
  // Package ids in the order their measurements began, kept over all runs of a test.
  std::vector<std::string> measured;
  int inFlight = 0;
  int maxInFlight = 0;

 private:
  // The id is taken by value so that the coroutine keeps its own copy across the wait. The probe
  // is held by plain pointer and must live until the measurement ends.
  static async::Task<std::optional<time::Duration>> run(ScriptedProbe* self, std::string id) {
    self->measured.push_back(id);
    // Counted before the wait, so measurements that overlap add up and the peak shows how many
    // workers ran side by side.
    self->maxInFlight = std::max(self->maxInFlight, ++self->inFlight);
    co_await async::delay(self->delay);
    --self->inFlight;
    // The script is read after the wait, so a silent location costs the same 100 ms as an
    // answering one.
    const auto found = self->ms.find(id);
    if (found == self->ms.end()) co_return std::nullopt;
    // A fraction of a millisecond on top: whole milliseconds are rounded down.
    co_return std::chrono::milliseconds(found->second) + 700us;
  }
};

// Download measurements by package id after `delay`, with one progress report; a package
// without a script answers a valid 10 Mbit/s.
class ScriptedDownloadProbe : public HttpsDownloadProbe {
 public:
  // The base class needs an account scope even though measure and cancel are both replaced here.
  ScriptedDownloadProbe()
      : HttpsDownloadProbe({.accountScope = captureAccountRequestScope(MyApiAccountClient::instance())}) {}

  async::Task<DownloadMeasurement> measure(VpnPackage package, DownloadProgress progress) override {
    // Noted at the call, so the list shows which candidates were tried even when a run is dropped
    // before the answer.
    measured.push_back(package.id);
    return run(this, package.id, std::move(progress));
  }
  // Only counts. A pending measurement still waits out its delay and answers, which lets a test
  // check that the controller discards a late result.
  void cancel() override { ++cancels; }

  std::map<std::string, DownloadMeasurement> results;
  time::Duration delay = 1s;
  std::vector<std::string> measured;
  int cancels = 0;

 private:
  static async::Task<DownloadMeasurement> run(ScriptedDownloadProbe* self, std::string id, DownloadProgress progress) {
    // Reported before the wait, so a test can stop the clock in mid-download and already see the
    // stage and the 1000 bytes.
    if (progress) progress(DownloadStage::downloading, 1000, 10ms);
    co_await async::delay(self->delay);
    const auto found = self->results.find(id);
    if (found != self->results.end()) co_return found->second;
    co_return DownloadMeasurement{12'500'000, 10s, std::nullopt};
  }
};

// For example, speed(40) gives 40 * 10,000,000 / 8 = 50,000,000 bytes in 10 s.
DownloadMeasurement speed(double mbps) {
  // bytes * 8 / microseconds = Mbit/s, over 10 s.
  return DownloadMeasurement{static_cast<std::int64_t>(mbps * 10'000'000 / 8), 10s, std::nullopt};
}
// A measurement with an error code counts as failed and ranks like an entry without a download.
DownloadMeasurement failedWith(std::string code) { return DownloadMeasurement{0, {}, std::move(code)}; }

// The defaults make a measurable target. A test takes one property away, such as ready = 0 or no
// probe address, to have the package left out.
VpnPackage package(std::string id, std::string location, int ready = 1,
                   std::optional<std::string> probeUrl = std::string("https://127.0.0.1:9/probe")) {
  VpnPackage p;
  p.id = std::move(id);
  p.location = std::move(location);
  p.ready = ready;
  p.probeUrl = std::move(probeUrl);
  return p;
}

// The id is copied twice rather than moved, because the flag needs it as well.
VpnCountry country(std::string id, std::vector<VpnPackage> packages, bool client = false) {
  VpnCountry c;
  c.id = id;
  c.flag = id;
  c.clientCountry = client;
  c.packages = std::move(packages);
  return c;
}

// The package id doubles as the location, so two packages built here are always two distinct
// locations in pair mode.
LocationLatency latency(std::string countryId, std::string packageId, std::optional<int> ms,
                        std::optional<DownloadMeasurement> download = std::nullopt) {
  LocationLatency e{country(countryId, {}), package(packageId, packageId), std::nullopt, std::move(download),
                    std::nullopt};
  // Without milliseconds rtt stays empty, which means no answer; a 0 would rank as the quickest.
  if (ms) e.rtt = std::chrono::milliseconds(*ms);
  return e;
}

std::vector<std::string> packageIds(const std::vector<LocationLatency>& entries) {
  std::vector<std::string> out;
  for (const LocationLatency& e : entries) out.push_back(e.package.id);
  return out;
}

class BestLocationControllerTest : public testing::AppLoopTest {
 protected:
  BestLocationControllerTest() {
    // The cache and the vantage sources are shared by the whole process, so they are set up before
    // each test and put back after it.
    LocationRttCache::reset();
    useNetwork(/*tunnel=*/false);
  }
  ~BestLocationControllerTest() override {
    // Disposed before the sources and the cache are reset, so a run left in flight by a test is
    // stopped first.
    if (controller) controller->dispose();
    controller.reset();
    RttVantage::setSources({});
    LocationRttCache::reset();
  }

  // A known physical network; another VPN's adapter listed when `tunnel`.
  void useNetwork(bool tunnel) {
    // The futures are ready at once, so reading the vantage takes no virtual time and the elapsed
    // times checked below consist of probe delays alone.
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>(kNetwork)); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [tunnel] {
                              return async::makeReadyFuture(
                                  std::vector<std::string>{"eth0", tunnel ? "wireguard0" : "wlan0"});
                            }});
  }
  // The context the vantage above gives an ordinary probe without a tunnel.
  static std::string directContext(std::optional<std::string> countryId) {
    // The false says that no tunnel is up. The country is part of the text, so a row recorded for
    // another client country does not match.
    return RttVantage::contextText(false, kNetwork, countryId);
  }

  // Replaces the controller of an earlier call, so a reference returned before must not be used
  // after the next make. The probes are shared and keep their scripts and counts.
  BestLocationController& make(std::vector<VpnCountry> countries, BestLocationControllerArgs args = {}) {
    controller = std::make_shared<BestLocationController>(std::move(countries), downloads, probe, std::move(args));
    listening = controller->addScopedListener([this] { ++told; });
    return *controller;
  }
  // Suits tests that look at the end of a run. To act in the middle, a test keeps the future from
  // start and settles it later.
  void run(BestLocationStartArgs args = {}) {
    async::Future<void> f = controller->start(args);
    settle(f);
  }

  // The properties of the last event of that name, as the diagnostic record writes them.
  std::optional<std::map<std::string, std::string>> event(const std::string& name) const {
    // Each match overwrites the one before, so after two runs the second run's event is returned.
    std::optional<std::map<std::string, std::string>> found;
    for (const log::Line& line : logs.withTag("diagnostics")) {
      const std::vector<std::string_view> words = text::split(line.text, ' ');
      if (words.empty() || words.front() != name) continue;
      std::map<std::string, std::string> properties;
      for (std::size_t i = 1; i < words.size(); ++i) {
        // Splits at the first equals sign, so "locations=4" gives the key "locations" and the
        // value "4"; a word without one is skipped.
        const std::size_t eq = words[i].find('=');
        if (eq != std::string_view::npos) properties[std::string(words[i].substr(0, eq))] = words[i].substr(eq + 1);
      }
      found = std::move(properties);
    }
    return found;
  }

  std::shared_ptr<ScriptedProbe> probe = std::make_shared<ScriptedProbe>();
  std::shared_ptr<ScriptedDownloadProbe> downloads = std::make_shared<ScriptedDownloadProbe>();
  std::shared_ptr<BestLocationController> controller;
  async::ListenerHandle listening;
  // Notifications heard so far, over all controllers of the test.
  int told = 0;
};

TEST_F(BestLocationControllerTest, MeasuresEveryTargetAndRanksByLatency) {
  // Package 3 has no script, so it is measured but stays silent.
  probe->ms = {{"1", 80}, {"2", 20}, {"4", 35}};
  // Of the seven packages, one lacks a probe address, one has nothing ready and one has no
  // location, which leaves four targets.
  BestLocationController& c =
      make({country("de", {package("1", "fra-1"), package("2", "fra-2"),
                           package("no-probe", "fra-3", 1, std::nullopt), package("full", "fra-4", 0)}),
            country("nl", {package("3", "ams-1"), package("4", "ams-2"), package("unplaced", "")}),
            country("ru", {}, /*client=*/true)},
           {.clientCountryId = "ru"});
  run();

  EXPECT_EQ(c.phase(), BestLocationPhase::done);
  EXPECT_EQ(c.locations(), 4);
  EXPECT_EQ(c.completed(), 4);
  // Four targets fit the four workers, so all start together and in catalogue order.
  EXPECT_EQ(probe->measured, (std::vector<std::string>{"1", "2", "3", "4"}));
  const BestLocationResult out = c.outcome();
  // The order is 20, 35 and 80 ms, with the silent package 3 last although it was measured.
  EXPECT_EQ(packageIds(out.entries), (std::vector<std::string>{"2", "4", "1", "3"}));
  EXPECT_EQ(out.entries.front().ms(), 20);
  EXPECT_EQ(out.clientCountryId, "ru");
  EXPECT_EQ(c.vantage(), (RttVantage{kNetwork, false, "ru"}));
  EXPECT_FALSE(c.running());
  EXPECT_GT(told, 4);

  const auto started = event("best_location_test_started");
  ASSERT_TRUE(started);
  EXPECT_EQ(*started, (std::map<std::string, std::string>{{"locations", "4"}, {"full_speed", "false"}, {"reused", "0"}}));
  const auto finished = event("best_location_test_finished");
  ASSERT_TRUE(finished);
  // The four measurements overlap, so 100 ms pass rather than 400. Three of them answered, and the
  // silent one still counts among the locations.
  EXPECT_EQ(*finished, (std::map<std::string, std::string>{{"result", "done"},
                                                           {"locations", "4"},
                                                           {"reachable", "3"},
                                                           {"full_speed", "false"},
                                                           {"speed_measured", "0"},
                                                           {"speed_failed", "0"},
                                                           {"elapsed_ms", "100"},
                                                           {"best_package_id", "2"},
                                                           {"best_ms", "20"},
                                                           {"reused", "0"}}));

  // The answering locations went to the cache under the vantage's context.
  const std::optional<LocationRtt> fra2 = LocationRttCache::of("fra-2");
  ASSERT_TRUE(fra2);
  // The probe answered 20.7 ms; the cache receives whole milliseconds.
  EXPECT_EQ(fra2->ms, 20);
  EXPECT_EQ(fra2->src, "best_location");
  EXPECT_EQ(fra2->ctx, directContext("ru"));
  // A silent location leaves no row, since there is no latency to record.
  EXPECT_FALSE(LocationRttCache::of("ams-1"));
}

TEST_F(BestLocationControllerTest, AtMostFourMeasurementsAtOnceEachTargetOnce) {
  std::vector<VpnPackage> packages;
  for (int i = 1; i <= 10; ++i) {
    packages.push_back(package(std::to_string(i), "loc-" + std::to_string(i)));
    probe->ms[std::to_string(i)] = 10 + i;
  }
  BestLocationController& c = make({country("de", packages)});
  const time::MonoTime start = clock.now();
  run();
  // Exactly four: the limit is reached as well as kept.
  EXPECT_EQ(probe->maxInFlight, 4);
  EXPECT_EQ(probe->measured.size(), 10u);
  // Ten calls and ten different ids together prove that no worker took a target twice.
  EXPECT_EQ(std::set<std::string>(probe->measured.begin(), probe->measured.end()).size(), 10u);
  // Ten measurements of 100 ms by four workers: three rounds.
  EXPECT_EQ(clock.now() - start, 300ms);
  EXPECT_EQ(c.completed(), 10);
  EXPECT_EQ(c.results().size(), 10u);
}

TEST_F(BestLocationControllerTest, FreshLatenciesOfTheSameVantageAreReusedAndNotStoredAgain) {
  std::vector<VpnPackage> packages;
  for (int i = 1; i <= 10; ++i) packages.push_back(package(std::to_string(i), "loc-" + std::to_string(i)));
  for (int i = 1; i <= 10; ++i) {
    // The rows carry "de" as client country. make gets no clientCountryId below, so they match
    // only because the country marked as the client's supplies it.
    LocationRttCache::record("loc-" + std::to_string(i), 30 + i, "picker_probe", {.context = directContext("de")});
  }
  // Rows five minutes old still count as fresh.
  executor.advance(5min);
  // The change counter shows whether anything was written, even if a rewritten row held the same
  // values.
  const int changes = LocationRttCache::changes().value();

  BestLocationController& c = make({country("de", packages, /*client=*/true)});
  run();
  EXPECT_TRUE(probe->measured.empty());
  EXPECT_EQ(c.completed(), 10);
  EXPECT_EQ(c.reused(), 10);
  EXPECT_EQ(c.phase(), BestLocationPhase::done);
  EXPECT_EQ(event("best_location_test_started")->at("reused"), "10");
  EXPECT_EQ(event("best_location_test_finished")->at("reused"), "10");
  EXPECT_EQ(LocationRttCache::changes().value(), changes);
  const LocationLatency best = *c.outcome().bestEntry();
  // The row of loc-1 was recorded with 30 + 1 ms.
  EXPECT_EQ(best.ms(), 31);
  EXPECT_EQ(best.cachedAt, LocationRttCache::of("loc-1")->at);

  // Without reuse every target is measured again, and the fresh latencies are stored.
  probe->ms = {{"1", 50}};
  // Starts straight from done: a finished run needs no cancel before the next one.
  run({.reuse = false});
  EXPECT_EQ(probe->measured.size(), 10u);
  EXPECT_EQ(c.reused(), 0);
  EXPECT_EQ(LocationRttCache::of("loc-1")->ms, 50);
  EXPECT_EQ(LocationRttCache::of("loc-1")->src, "best_location");
  EXPECT_EQ(LocationRttCache::of("loc-2")->ms, 32);  // no answer: the old row stays
}

TEST_F(BestLocationControllerTest, OnlyFreshEntriesGoToTheCache) {
  // No client country is given in this test, so the matching context is built without one.
  LocationRttCache::record("loc-1", 15, "picker_probe", {.context = directContext(std::nullopt)});
  LocationRttCache::record("loc-2", 16, "picker_probe", {.context = "d:0000000000000000:"});  // another network
  const time::WallTime cachedAt = LocationRttCache::of("loc-1")->at;
  executor.advance(1min);
  // Package 1 has no script: if it were measured in spite of its cached row, it would go
  // unanswered.
  probe->ms = {{"2", 40}, {"3", 41}};
  BestLocationController& c = make({country("de", {package("1", "loc-1"), package("2", "loc-2"), package("3", "loc-3")})},
                                   {.rttSource = "nopay_best"});
  run();
  // The row of loc-2 exists but belongs to another context, so its package is measured like one
  // without a row.
  EXPECT_EQ(probe->measured, (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(c.reused(), 1);
  // An unchanged time and source show that the reused latency was not written back, which would
  // have made an old measurement look new.
  EXPECT_EQ(LocationRttCache::of("loc-1")->at, cachedAt);
  EXPECT_EQ(LocationRttCache::of("loc-1")->src, "picker_probe");
  EXPECT_EQ(LocationRttCache::of("loc-2")->ms, 40);
  // The source comes from the rttSource argument instead of the default.
  EXPECT_EQ(LocationRttCache::of("loc-2")->src, "nopay_best");
  EXPECT_EQ(LocationRttCache::of("loc-2")->ctx, directContext(std::nullopt));
  EXPECT_EQ(LocationRttCache::of("loc-3")->ms, 41);
}

TEST_F(BestLocationControllerTest, WithAnotherTunnelUpNothingIsReusedAndRowsAreStoredWithoutContext) {
  useNetwork(/*tunnel=*/true);
  // This row would be reused without the tunnel, so the adapter's name alone makes the difference
  // here.
  LocationRttCache::record("loc-1", 15, "picker_probe", {.context = directContext(std::nullopt)});
  probe->ms = {{"1", 44}};
  BestLocationController& c = make({country("de", {package("1", "loc-1")})});
  run();
  EXPECT_EQ(probe->measured, (std::vector<std::string>{"1"}));
  EXPECT_EQ(c.reused(), 0);
  // The row is replaced, 15 by 44 ms, but carries no context that would tie it to the direct
  // network.
  EXPECT_EQ(LocationRttCache::of("loc-1")->ms, 44);
  EXPECT_FALSE(LocationRttCache::of("loc-1")->ctx);
}

TEST_F(BestLocationControllerTest, NoTargetsOrNoAnswerFails) {
  // With nothing ready the only package is no target, so the run fails without measuring.
  BestLocationController& empty = make({country("de", {package("1", "loc-1", 0)})});
  run();
  EXPECT_EQ(empty.phase(), BestLocationPhase::failed);
  EXPECT_EQ(event("best_location_test_finished")->at("result"), "failed");
  // The event leaves the property out when there is no best entry, rather than writing 0.
  EXPECT_EQ(event("best_location_test_finished")->count("best_ms"), 0u);

  // Taken before the second run, to show that a run without answers does not touch the cache.
  const int changes = LocationRttCache::changes().value();
  BestLocationController& silent = make({country("de", {package("1", "loc-1"), package("2", "loc-2")})});
  run();
  EXPECT_EQ(silent.phase(), BestLocationPhase::failed);
  EXPECT_EQ(silent.completed(), 2);
  EXPECT_EQ(event("best_location_test_finished")->at("reachable"), "0");
  EXPECT_EQ(LocationRttCache::changes().value(), changes);
}

TEST(BestLocationCandidatesTest, DistinctCountriesInSingleModeDistinctLocationsInPairMode) {
  // In arrival order, with de-2 (22 ms) ahead of de-1 (20 ms): taking the first of each country
  // without sorting would pick the wrong one.
  const std::vector<LocationLatency> results = {
      latency("fr", "fr-1", 31), latency("nl", "nl-1", 25), latency("de", "de-2", 22), latency("ru", "ru-1", 30),
      latency("de", "de-1", 20), latency("it", "it-1", std::nullopt),
  };
  // A mode not yet set behaves like single. The client's ru-1 at 30 ms is passed over, so fr-1 at
  // 31 ms takes the third place.
  EXPECT_EQ(packageIds(BestLocationController::speedCandidates(results, std::nullopt, "ru")),
            (std::vector<std::string>{"de-1", "nl-1", "fr-1"}));
  EXPECT_EQ(packageIds(BestLocationController::speedCandidates(results, BestLocationMode::single, "ru")),
            (std::vector<std::string>{"de-1", "nl-1", "fr-1"}));
  // Both German locations qualify, at 20 and 22 ms, and nl-1 at 25 ms fills the last place.
  EXPECT_EQ(packageIds(BestLocationController::speedCandidates(results, BestLocationMode::entryAndExit, "ru")),
            (std::vector<std::string>{"de-1", "de-2", "nl-1"}));
  // Pair mode takes the client's own country too.
  const std::vector<LocationLatency> home = {latency("ru", "ru-1", 5), latency("ru", "ru-2", 6)};
  EXPECT_EQ(packageIds(BestLocationController::speedCandidates(home, BestLocationMode::entryAndExit, "ru")),
            (std::vector<std::string>{"ru-1", "ru-2"}));
  // Both entries lie in the client's country, so single mode has nothing left to download from.
  EXPECT_TRUE(BestLocationController::speedCandidates(home, BestLocationMode::single, "ru").empty());
}

TEST(BestLocationOutcomeTest, OrderWithAndWithoutTheFullCheck) {
  // Latency and speed disagree on purpose: the entry with 50 ms has 80 Mbit/s and the one with 10
  // ms has 40, so the two orders cannot be mistaken for each other.
  BestLocationResult result{{latency("a", "slow-fast", 50, speed(80)), latency("b", "short", 5, failedWith("short_sample")),
                             latency("c", "silent", std::nullopt), latency("d", "fast-slow", 10, speed(40))},
                            std::nullopt};
  std::vector<LocationLatency> full = result.entries;
  std::stable_sort(full.begin(), full.end(), [](const LocationLatency& a, const LocationLatency& b) {
    return BestLocationController::outcomeBefore(a, b, true);
  });
  // The failed download ranks below both valid ones in spite of its 5 ms, yet above the silent
  // entry.
  EXPECT_EQ(packageIds(full), (std::vector<std::string>{"slow-fast", "fast-slow", "short", "silent"}));
  std::vector<LocationLatency> plain = result.entries;
  std::stable_sort(plain.begin(), plain.end(), [](const LocationLatency& a, const LocationLatency& b) {
    return BestLocationController::outcomeBefore(a, b, false);
  });
  // Without the full check the downloads are ignored and 5, 10 and 50 ms decide.
  EXPECT_EQ(packageIds(plain), (std::vector<std::string>{"short", "fast-slow", "slow-fast", "silent"}));
}

TEST(BestLocationResultTest, BestEntryAndTopAbroad) {
  // The entries are deliberately not sorted by latency, as ru-1 with 5 ms stands third.
  BestLocationResult result{{latency("de", "de-1", 20), latency("de", "de-2", 20), latency("ru", "ru-1", 5),
                             latency("nl", "nl-1", 25), latency("fr", "fr-1", 30), latency("it", "it-1", 31),
                             latency("es", "es-1", std::nullopt)},
                            std::string("ru")};
  // The client's own country is not excluded here, unlike in topAbroad.
  EXPECT_EQ(result.bestEntry()->package.id, "ru-1");
  EXPECT_EQ(packageIds(result.topAbroad()), (std::vector<std::string>{"de-1", "nl-1", "fr-1"}));
  result.clientCountryId.reset();
  // With the country unknown ru-1 is admitted, but second, because the list follows the entries'
  // order and not their latency. The limit of three then drops fr-1.
  EXPECT_EQ(packageIds(result.topAbroad()), (std::vector<std::string>{"de-1", "ru-1", "nl-1"}));
  // Equal milliseconds: the first wins.
  BestLocationResult ties{{latency("de", "a", 20), latency("nl", "b", 20)}, std::nullopt};
  EXPECT_EQ(ties.bestEntry()->package.id, "a");
  BestLocationResult none{{latency("de", "a", std::nullopt)}, std::nullopt};
  EXPECT_FALSE(none.bestEntry());
  EXPECT_TRUE(none.topAbroad().empty());
}

// Adds a catalogue in which country, location and client country each change the choice of
// candidates.
class BestLocationFullCheckTest : public BestLocationControllerTest {
 protected:
  // DE 20 and 22 ms, NL 25 ms, the client's RU 30 ms, FR 31 ms.
  BestLocationController& makeCatalogue(std::optional<BestLocationMode> mode = std::nullopt) {
    probe->ms = {{"de-1", 20}, {"de-2", 22}, {"nl-1", 25}, {"ru-1", 30}, {"fr-1", 31}};
    BestLocationController& c = make({country("de", {package("de-1", "fra-1"), package("de-2", "fra-2")}),
                                      country("nl", {package("nl-1", "ams-1")}),
                                      country("ru", {package("ru-1", "mow-1")}, true),
                                      country("fr", {package("fr-1", "par-1")})},
                                     {.clientCountryId = "ru"});
    c.setMode(mode);
    // Set before the run, since the switch is ignored once measuring has begun.
    c.setFullCheck(true);
    return c;
  }
};

TEST_F(BestLocationFullCheckTest, DownloadsTheCandidatesAndRanksBySpeed) {
  downloads->results = {{"de-1", speed(40)}, {"nl-1", speed(80)}, {"fr-1", failedWith("short_sample")}};
  BestLocationController& c = makeCatalogue();
  run();
  // de-2 is skipped because de-1 stands for its country, and ru-1 because it is the client's.
  // Downloads go one after another, lowest latency first.
  EXPECT_EQ(downloads->measured, (std::vector<std::string>{"de-1", "nl-1", "fr-1"}));
  EXPECT_EQ(c.speedPlanned(), 3);
  // A failed download counts as done too.
  EXPECT_EQ(c.speedDone(), 3);
  // The last progress stays readable after the run has ended.
  EXPECT_EQ(c.downloadStage(), DownloadStage::downloading);
  EXPECT_EQ(c.downloadBytes(), 1000);
  EXPECT_EQ(c.phase(), BestLocationPhase::done);
  // 80 and 40 Mbit/s lead, then 22, 30 and 31 ms. The failed fr-1 gains nothing over entries that
  // were not downloaded.
  EXPECT_EQ(packageIds(c.outcome().entries), (std::vector<std::string>{"nl-1", "de-1", "de-2", "ru-1", "fr-1"}));
  const auto finished = event("best_location_test_finished");
  EXPECT_EQ(finished->at("full_speed"), "true");
  EXPECT_EQ(finished->at("speed_measured"), "2");
  EXPECT_EQ(finished->at("speed_failed"), "1");
  EXPECT_EQ(finished->at("best_package_id"), "nl-1");
  // The best entry is the fastest download, so its 25 ms are reported although de-1 answered in
  // 20.
  EXPECT_EQ(finished->at("best_ms"), "25");
  EXPECT_EQ(event("best_location_test_started")->at("full_speed"), "true");
}

TEST_F(BestLocationFullCheckTest, PairModeTakesDistinctLocations) {
  makeCatalogue(BestLocationMode::entryAndExit);
  run();
  // The same catalogue in single mode skips de-2 and tries fr-1 instead.
  EXPECT_EQ(downloads->measured, (std::vector<std::string>{"de-1", "de-2", "nl-1"}));
}

TEST_F(BestLocationFullCheckTest, ReleasePendingEndsTheDownloadPhase) {
  downloads->results = {{"de-1", failedWith("release_pending")}};
  BestLocationController& c = makeCatalogue();
  run();
  // This error code ends the phase at once, while other failures, such as "short_sample" above,
  // let the next candidate run.
  EXPECT_EQ(downloads->measured, (std::vector<std::string>{"de-1"}));
  // The plan keeps its size, so planned and done differ after an early end.
  EXPECT_EQ(c.speedPlanned(), 3);
  EXPECT_EQ(c.speedDone(), 1);
  // The latencies are still valid, so the run finishes normally.
  EXPECT_EQ(c.phase(), BestLocationPhase::done);
  EXPECT_EQ(event("best_location_test_finished")->at("speed_failed"), "1");
}

TEST_F(BestLocationFullCheckTest, CancelDuringTheDownloadPhaseDropsTheRun) {
  downloads->delay = 10s;
  BestLocationController& c = makeCatalogue();
  async::Future<void> f = c.start();
  // Once a download entry is set the latency phase is over, and the 10 s download leaves room to
  // cancel.
  executor.advanceUntil([&] { return c.downloadEntry().has_value(); }, 1min);
  ASSERT_EQ(c.downloadEntry()->package.id, "de-1");
  EXPECT_EQ(c.downloadStage(), DownloadStage::downloading);

  c.cancel();
  EXPECT_EQ(c.phase(), BestLocationPhase::intro);
  EXPECT_EQ(downloads->cancels, 1);
  // The event counts latencies, and all five had arrived before the cancel.
  EXPECT_EQ(*event("best_location_test_cancelled"),
            (std::map<std::string, std::string>{{"locations", "5"}, {"completed", "5"}}));
  // A run in flight: nothing starts until it has ended.
  EXPECT_TRUE(c.running());
  // The dropped run ends when the scripted download answers, which the cancel did not shorten.
  settle(f);
  EXPECT_FALSE(c.running());
  EXPECT_EQ(downloads->measured, (std::vector<std::string>{"de-1"}));
  // The late answer is not attached to its entry, and the two remaining candidates were not tried.
  EXPECT_FALSE(c.results().front().download);
  EXPECT_EQ(c.speedDone(), 0);
  EXPECT_EQ(c.phase(), BestLocationPhase::intro);
  EXPECT_FALSE(event("best_location_test_finished"));
  // Latencies are stored when a run finishes, so even five complete ones are lost with a cancelled
  // run.
  EXPECT_FALSE(LocationRttCache::of("fra-1"));
}

TEST_F(BestLocationFullCheckTest, TheFullCheckSwitchesOnlyInIntroWithoutARun) {
  BestLocationController& c = makeCatalogue();
  c.setFullCheck(false);
  EXPECT_FALSE(c.fullCheck());
  // The phase is already measuring when start returns, so the next check needs no clock step.
  async::Future<void> f = c.start();
  ASSERT_EQ(c.phase(), BestLocationPhase::measuring);
  c.setFullCheck(true);
  EXPECT_FALSE(c.fullCheck());
  settle(f);
  ASSERT_EQ(c.phase(), BestLocationPhase::done);
  // Done is not intro: the switch stays locked although no run is in flight.
  c.setFullCheck(true);
  EXPECT_FALSE(c.fullCheck());
  EXPECT_TRUE(downloads->measured.empty());
  // Cancelling after a finished run leads back to intro and unlocks the switch.
  c.cancel();
  c.setFullCheck(true);
  EXPECT_TRUE(c.fullCheck());
}

TEST_F(BestLocationControllerTest, ARunStopsWhenTheCreatorsTestTurnsFalse) {
  bool current = true;
  probe->ms = {{"1", 10}};
  BestLocationController& c = make({country("de", {package("1", "loc-1")})}, {.isCurrent = [&current] { return current; }});
  async::Future<void> f = c.start();
  // Halfway through the 100 ms measurement, so the creator's test turns false while the worker
  // waits.
  executor.advance(50ms);
  current = false;
  const int toldBefore = told;
  settle(f);
  // The stopped run changes nothing more, not even the phase, so the controller stays in measuring
  // until it is cancelled.
  EXPECT_EQ(c.phase(), BestLocationPhase::measuring);
  EXPECT_TRUE(c.results().empty());
  // Listeners hear nothing either, since the page they would redraw may belong to another account
  // by now.
  EXPECT_EQ(told, toldBefore);
  EXPECT_FALSE(LocationRttCache::of("loc-1"));
  EXPECT_FALSE(event("best_location_test_finished"));

  current = true;
  // Kept to show that the cancel below moves the generation on.
  const int generation = c.generation();
  settle(c.start());
  EXPECT_EQ(c.phase(), BestLocationPhase::measuring);  // still measuring: start did nothing
  EXPECT_EQ(probe->measured.size(), 1u);
  // The way out of the stuck phase: back to intro, from where the next run completes.
  c.cancel();
  EXPECT_GT(c.generation(), generation);
  run();
  EXPECT_EQ(c.phase(), BestLocationPhase::done);
}

TEST_F(BestLocationControllerTest, DisposeDuringARunRecordsTheCancellationAndIsFinal) {
  probe->ms = {{"1", 10}, {"2", 11}};
  BestLocationController& c = make({country("de", {package("1", "loc-1"), package("2", "loc-2")})});
  async::Future<void> f = c.start();
  // 10 ms into measurements of 100 ms, so neither has answered and the event reports 0 completed.
  executor.advance(10ms);
  c.dispose();
  EXPECT_EQ(*event("best_location_test_cancelled"),
            (std::map<std::string, std::string>{{"locations", "2"}, {"completed", "0"}}));
  EXPECT_EQ(downloads->cancels, 1);
  EXPECT_FALSE(c.hasListeners());
  // Both answers arrive after the dispose and must be dropped.
  settle(f);
  EXPECT_TRUE(c.results().empty());
  EXPECT_FALSE(LocationRttCache::of("loc-1"));
  const async::Future<void> again = c.start();
  // A disposed controller returns a completed future, so a caller that waits for it does not hang.
  EXPECT_TRUE(again.isReady());
  EXPECT_FALSE(c.running());
  EXPECT_FALSE(c.isCurrent());
}

}  // namespace
}  // namespace korvel::app
