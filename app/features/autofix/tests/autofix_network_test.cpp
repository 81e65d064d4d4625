// The trouble-shooter's network measurement on virtual time: the connectivity fallback race
// over a scripted transport, the choice and probing of catalogue locations, the branches of
// a measurement (stop, stuck, held, nothing answering) and its end once the owner changed.

#include "app/features/autofix/autofix_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace http = toolkit::http;

// The revision is a plain public field so that a test can play an account change in mid-flight: a
// scope captured at revision 1 is outdated once the field reads 2. The generation, token and owner
// stay fixed, which leaves the revision as the one thing that differs.
class FakeSession final : public AccountSessionState {
 public:
  int accountRevision() const override { return revision; }
  int authenticationGeneration() const override { return 1; }
  std::optional<std::string> accessToken() const override { return std::string("token"); }
  std::string accessTokenOwner(const std::optional<std::string>&) const override { return "owner-1"; }
  int revision = 1;
};

// Latencies by location code; a location not listed never answers.
class ScriptedLocationProbe final : public LocationProbe {
 public:
  // The location is noted before the lookup, so measured also lists locations that give no answer.
  // This is an ordinary function that returns one of two small coroutines, so the note is made at
  // the call itself and not when the task is awaited.
  async::Task<std::optional<time::Duration>> measure(VpnPackage package) override {
    measured.push_back(package.location.value_or(""));
    const auto found = latencies.find(package.location.value_or(""));
    if (found == latencies.end()) return none();
    return ready(found->second);
  }
  void close() override { ++closes; }

  // Static, because they use no state of the probe; another LocationProbe in this file borrows
  // ready() for its own answer.
  static async::Task<std::optional<time::Duration>> none() { co_return std::nullopt; }
  static async::Task<std::optional<time::Duration>> ready(time::Duration d) { co_return d; }

  std::map<std::string, time::Duration> latencies;
  std::vector<std::string> measured;
  int closes = 0;
};

// The id equals the location code, so one short string identifies a package in both the catalogue
// and the expected results. An empty string gives a package that has a location value, but an
// empty one.
VpnPackage package(const std::string& location) {
  VpnPackage p;
  p.id = location;
  p.location = location;
  p.probeUrl = "https://" + location + ".probe.test/ping";
  return p;
}

// The order of the packages given is kept, and the probing test relies on that order for its
// expected list.
VpnCountry country(const std::string& id, std::vector<VpnPackage> packages, bool home = false,
                   bool recommended = false) {
  VpnCountry c;
  c.id = id;
  c.clientCountry = home;
  c.recommended = recommended;
  c.packages = std::move(packages);
  return c;
}

class AutofixNetworkTest : public ::testing::Test {
 protected:
  // The context is static state of AutofixNetwork, and its callbacks capture this. They read the
  // fixture's fields when they are called, so a test may change apiHost, trace, linkUp or
  // countries after SetUp and the next measurement sees it. TearDown has to install an empty
  // context, or the callbacks would outlive the fixture they point to.
  void SetUp() override {
    AutofixNetwork::configure(AutofixNetworkContext{
        .probes = [this](bool) { return probes; },
        .selectOwned = [](std::function<bool()>) { return async::makeReadyFuture(std::string("https://api.test")); },
        .catalogue =
            [this](AccountRequestScope, CurrencyTest) {
              ++catalogueReads;
              return async::makeReadyFuture(DataOrFailure<std::vector<VpnCountry>>::data(countries));
            },
        .locationProbe = [this] { return locationProbe; },
        .fallbackEndpoints = endpoints(),
        .fallbackTransport = [this] { return fake->transport(); },
    });
    probes.apiReachable = [this] { return async::makeReadyFuture(apiHost); };
    probes.trace = [this] { return async::makeReadyFuture(trace); };
    probes.deviceLinkUp = [this] { return async::makeReadyFuture(linkUp); };
    countries = {country("home", {package("h1")}, true), country("far", {package("f1")})};
  }
  void TearDown() override { AutofixNetwork::configure({}); }

  // The order matters: race cases list their replies by position. The first two addresses use
  // accept200To204 and the third accept200Only, so the same 204 counts from the first two and is
  // refused from the third.
  static std::vector<FallbackEndpoint> endpoints() {
    return {{"https://one.test/generate_204", accept200To204},
            {"https://two.test/generate_204", accept200To204},
            {"https://three.test/hotspot-detect.html", accept200Only}};
  }

  // Runs virtual time until the future is ready, for at most 120 virtual seconds, and then hands
  // the same future back. A failed future is ready too, so its exception comes out of the caller's
  // value(), which is where the EXPECT_THROW tests wait for it.
  template <class T>
  async::Future<T> settle(const async::Future<T>& f) {
    executor.advanceUntil([&] { return f.isReady(); }, 120s);
    EXPECT_TRUE(f.isReady());
    return f;
  }

  // The account scope is captured when args() is called, so a revision changed later makes it
  // outdated. The ownership and held callbacks read their flags at each call instead. A stop is
  // counted before its outcome is chosen, so stops also includes a stop that fails.
  AutofixMeasureArgs args(bool up, bool connecting) {
    return AutofixMeasureArgs{.accountScope = captureAccountRequestScope(session),
                              .isCurrent = [this] { return owned; },
                              .tunnelUp = up,
                              .tunnelConnecting = connecting,
                              .disconnect =
                                  [this] {
                                    ++stops;
                                    return stopFails ? async::makeFailedFuture<void>(std::make_exception_ptr(
                                                           async::StateError("the VPN does not stop")))
                                                     : async::makeReadyFuture();
                                  },
                              .held = [this] { return heldNow; }};
  }

  // The order of these members is a dependency chain: the executor refers to the clock, the scope
  // and the fake adapter refer to the executor. Members are built in this order and destroyed in
  // reverse, so reordering them would leave a reference to something not yet built or already
  // gone.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  std::shared_ptr<ScriptedLocationProbe> locationProbe = std::make_shared<ScriptedLocationProbe>();
  FakeSession session;
  ConnectionProbes probes;
  std::optional<std::string> apiHost = "api.test";
  std::optional<ConnectionTrace> trace;
  bool linkUp = true;
  std::vector<VpnCountry> countries;
  int catalogueReads = 0;
  int stops = 0;
  bool stopFails = false;
  bool heldNow = false;
  bool owned = true;
};

// ---- the fallback race ----

struct RaceCase {
  const char* name;
  std::vector<http::FakeReply> replies;  // one per endpoint, in order
  bool online;
  // The upper limit of virtual time for the decision. With 0ms the answer must come without the
  // clock moving at all, which shows that the race did not wait for a slower endpoint.
  time::Duration decidedBy;
};

class FallbackRaceTest : public AutofixNetworkTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(FallbackRaceTest, DecidesOnTheFirstAcceptedAnswer) {
  const RaceCase& c = GetParam();
  const std::vector<FallbackEndpoint> list = endpoints();
  for (std::size_t i = 0; i < list.size(); ++i) fake->on("GET", list[i].url, c.replies[i]);
  const time::MonoTime start = clock.now();
  // The race gets its own limit of 60 s here instead of settle(), far above the 8 s that the
  // longest case allows. A race that is too slow then still finishes and fails on the elapsed
  // time.
  const async::Future<bool> raced = raceConnectivityFallback(list, [this] { return fake->transport(); });
  executor.advanceUntil([&] { return raced.isReady(); }, 60s);
  ASSERT_TRUE(raced.isReady());
  EXPECT_EQ(raced.value(), c.online);
  EXPECT_LE(clock.now() - start, c.decidedBy);
  // Every endpoint is asked once, also when another one has already won or been refused.
  EXPECT_EQ(fake->requests().size(), 3u);
}

// An accepted status that comes an hour late, well past the 60 s the test waits. A case with only
// such replies can therefore end only through the race's own time limits, not through the reply.
const auto hang = [] { return http::FakeReply::text(204, "").after(1h); };

// The cases separate the status from the time. In third_200_wins the first endpoint answers 500
// and the second hangs, yet the 200 of the third decides at 0 ms, so neither a refusal nor a
// silent endpoint holds up a winner. In third_accepts_200_only the third reply is 204, which its
// rule refuses, so all three have failed and the race is offline at once.
INSTANTIATE_TEST_SUITE_P(
    Answers, FallbackRaceTest,
    ::testing::Values(
        RaceCase{"first_204_others_hang", {http::FakeReply::text(204, "").after(300ms), hang(), hang()}, true, 300ms},
        RaceCase{"all_redirect", {http::FakeReply::text(301, ""), http::FakeReply::text(301, ""),
                                  http::FakeReply::text(301, "")}, false, 0ms},
        RaceCase{"third_accepts_200_only",
                 {http::FakeReply::text(500, ""), http::FakeReply::text(404, ""), http::FakeReply::text(204, "")},
                 false, 0ms},
        RaceCase{"third_200_wins", {http::FakeReply::text(500, ""), hang(), http::FakeReply::text(200, "ok")}, true,
                 0ms},
        RaceCase{"all_silent_fail_within_the_bounds", {hang(), hang(), hang()}, false, 8s},
        RaceCase{"refused", {http::FakeReply::failure(http::FailureKind::connectionError),
                             http::FakeReply::failure(http::FailureKind::connectionError),
                             http::FakeReply::failure(http::FailureKind::connectionError)}, false, 0ms}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

TEST(AutofixFallbackEndpointsTest, AddressesAreASettingTheRulesStayByPosition) {
  // The value is copied before the first setenv, since changing the environment may invalidate the
  // pointer getenv returned. Afterwards the pointer serves only to tell a variable that was unset
  // from one that was set to an empty text.
  const char* before = std::getenv(kConnectivityUrlsVariable);
  const std::string saved = before ? before : "";
  // The blanks around the first comma and at the start check the trimming. The three addresses are
  // replaced, but the accept rules are still those of the first, second and third place.
  setenv(kConnectivityUrlsVariable, " https://a.test/x , https://b.test/y,https://c.test/z", 1);
  const std::vector<FallbackEndpoint> set = fallbackEndpointsFromEnvironment();
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set[0].url, "https://a.test/x");
  EXPECT_EQ(set[2].url, "https://c.test/z");
  EXPECT_TRUE(set[1].accepts(204));
  EXPECT_FALSE(set[2].accepts(204));
  EXPECT_TRUE(set[2].accepts(200));
  // Another count than three keeps the built-in addresses.
  setenv(kConnectivityUrlsVariable, "https://a.test/x", 1);
  EXPECT_NE(fallbackEndpointsFromEnvironment()[0].url, "https://a.test/x");
  if (before) {
    setenv(kConnectivityUrlsVariable, saved.c_str(), 1);
  } else {
    unsetenv(kConnectivityUrlsVariable);
  }
}

TEST_F(AutofixNetworkTest, NoEndpointsIsOffline) {
  EXPECT_FALSE(settle(raceConnectivityFallback({}, [this] { return fake->transport(); })).value());
}

TEST_F(AutofixNetworkTest, TrafficProbeFallsBackToTheRace) {
  apiHost.reset();
  // Only the second endpoint has a scripted answer, so the true result must come from the race and
  // not from the API host, which is empty here.
  fake->on("GET", endpoints()[1].url, http::FakeReply::text(204, ""));
  EXPECT_TRUE(settle(AutofixNetwork::trafficProbe()).value());
  EXPECT_EQ(fake->requests().size(), 3u);

  // The adapter adds up its requests, so the three of the race are dropped first. The empty list
  // below then proves that a reachable API host starts no race.
  fake->clearRequests();
  apiHost = "api.test";
  EXPECT_TRUE(settle(AutofixNetwork::trafficProbe()).value());
  EXPECT_TRUE(fake->requests().empty());
}

// ---- reach probes ----

TEST_F(AutofixNetworkTest, ProbesTwoHomeAndFourForeignHomeFirst) {
  countries = {country("home", {package("h1"), package("h2"), package("h3")}, true)};
  // Ten foreign countries with one package each, of which only c7 is recommended. It stands eighth
  // in the catalogue, so finding f7 ahead of f0 shows that recommended countries go first.
  for (int i = 0; i < 10; ++i) {
    countries.push_back(country("c" + std::to_string(i), {package("f" + std::to_string(i))}, false, i == 7));
  }
  // This country is recommended but has no package, so it must not use up one of the four foreign
  // places.
  countries.push_back(country("none", {}, false, true));
  locationProbe->latencies = {{"h1", 12345us}, {"f7", 40ms}};
  const auto probed = settle(AutofixNetwork::reachProbes(captureAccountRequestScope(session), nullptr)).value();
  // h3 is missing because two home packages are the limit. The foreign places go to f7 and then to
  // f0, f1 and f2 in catalogue order. 12345 us is reported as 12 whole milliseconds, and a
  // location without an answer has a time of 0.
  const std::vector<AutofixReachProbe> expected{{"h1", true, 12}, {"h2", false, 0}, {"f7", true, 40},
                                                {"f0", false, 0}, {"f1", false, 0}, {"f2", false, 0}};
  EXPECT_EQ(probed, expected);
  // One probe object serves all six measurements and is closed once at the end.
  EXPECT_EQ(locationProbe->closes, 1);
  EXPECT_EQ(probed[0].toJson(), (json::Json{{"region", "h1"}, {"ok", true}, {"rtt_ms", 12}}));
  // A failed probe leaves rtt_ms out of the JSON, so that the 0 kept in the struct is not taken
  // for a measured time.
  EXPECT_EQ(probed[1].toJson(), (json::Json{{"region", "h2"}, {"ok", false}}));
}

TEST_F(AutofixNetworkTest, NoMeasurableHomePackageProbesNothing) {
  // Both home packages are unusable, one for its empty location and the other for its plain http
  // address. The foreign a1 and b1 could be measured, but without a home package nothing is probed
  // at all.
  VpnPackage unplaced = package("");
  VpnPackage plainHttp = package("h2");
  plainHttp.probeUrl = "http://h2.probe.test/ping";
  countries = {country("home", {unplaced, plainHttp}, true), country("a", {package("a1")}),
               country("b", {package("b1")})};
  EXPECT_TRUE(settle(AutofixNetwork::reachProbes(captureAccountRequestScope(session), nullptr)).value().empty());
  EXPECT_TRUE(locationProbe->measured.empty());
}

TEST_F(AutofixNetworkTest, AnAccountChangeDuringTheProbesSupersedes) {
  AutofixNetwork::configure(AutofixNetworkContext{
      .probes = [this](bool) { return probes; },
      .catalogue =
          [this](AccountRequestScope, CurrencyTest) {
            session.revision = 2;  // the account changed while the catalogue was read
            return async::makeReadyFuture(DataOrFailure<std::vector<VpnCountry>>::data(countries));
          },
      .locationProbe = [this] { return locationProbe; },
  });
  const auto probed = settle(AutofixNetwork::reachProbes(captureAccountRequestScope(session), nullptr));
  // The scope was captured at revision 1 and the catalogue callback sets 2. The change is noticed
  // between the reading and the first probe, so the probe is not asked for a single location.
  EXPECT_THROW(probed.value(), AutofixNetworkSuperseded);
  EXPECT_TRUE(locationProbe->measured.empty());
}

// ---- measure ----

TEST_F(AutofixNetworkTest, HealthyTunnelIsStoppedAndMeasuredDirectly) {
  // Only h1 has a latency, so the text below shows both forms: h1:5 for an answer in 5 ms and f1:x
  // for none.
  locationProbe->latencies = {{"h1", 5ms}};
  const AutofixNetworkFacts facts = settle(AutofixNetwork::measure(args(true, false))).value();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(facts.toString(),
            "AutofixNetworkFacts(wasConnected: true, tunnel: true, direct: true, api: true, link: true, "
            "reach: [h1:5, f1:x])");
  EXPECT_FALSE(facts.noInternet());
}

TEST_F(AutofixNetworkTest, NoTunnelNoStop) {
  const AutofixNetworkFacts facts = settle(AutofixNetwork::measure(args(false, false))).value();
  EXPECT_EQ(stops, 0);
  EXPECT_FALSE(facts.wasConnected);
  // Empty means that no tunnel was tested, which differs from false, a tunnel that was tested and
  // failed.
  EXPECT_EQ(facts.tunnel, std::nullopt);
  EXPECT_TRUE(facts.direct);
}

TEST_F(AutofixNetworkTest, AVpnThatDoesNotStopGivesStuckFacts) {
  stopFails = true;
  log::ScopedLogCapture logs;
  // The tunnel is only connecting, which still counts as connected before and still calls for a
  // stop. As that stop fails, direct and api keep their false defaults and the catalogue is left
  // unread, while the link is still tested.
  const AutofixNetworkFacts facts = settle(AutofixNetwork::measure(args(false, true))).value();
  EXPECT_EQ(facts, (AutofixNetworkFacts{.wasConnected = true, .link = true, .stuck = true}));
  EXPECT_EQ(facts.toString(),
            "AutofixNetworkFacts(wasConnected: true, tunnel: null, direct: false, api: false, link: true, stuck)");
  EXPECT_TRUE(logs.containsFragment("network: stuck tunnel, around it: unavailable"));
  EXPECT_EQ(catalogueReads, 0);
}

TEST_F(AutofixNetworkTest, HeldAfterTheStopMeasuresNothing) {
  heldNow = true;
  const AutofixNetworkFacts facts = settle(AutofixNetwork::measure(args(false, true))).value();
  // Every field but wasConnected is at its default. The link is therefore false although linkUp is
  // true, which shows that the link test did not run either.
  EXPECT_EQ(facts, (AutofixNetworkFacts{.wasConnected = true}));
  EXPECT_TRUE(facts.noInternet());
  EXPECT_EQ(catalogueReads, 0);
}

TEST_F(AutofixNetworkTest, NothingAnsweringReadsNoCatalogueAndTestsTheLink) {
  apiHost.reset();
  // The same facts are expected for both link states except for the link itself, so the link test
  // alone tells a network without internet from a device without a network.
  for (bool link : {true, false}) {
    linkUp = link;
    const AutofixNetworkFacts facts = settle(AutofixNetwork::measure(args(false, false))).value();
    EXPECT_EQ(facts, (AutofixNetworkFacts{.link = link}));
  }
  EXPECT_EQ(catalogueReads, 0);
  // A link test that fails counts as a link.
  probes.deviceLinkUp = [] {
    return async::makeFailedFuture<bool>(std::make_exception_ptr(async::StateError("no interfaces")));
  };
  EXPECT_TRUE(settle(AutofixNetwork::measure(args(false, false))).value().link);
}

TEST_F(AutofixNetworkTest, TraceAloneCountsAsDirect) {
  apiHost.reset();
  // The API host is empty, so the trace is the only sign of a direct connection. It is enough to
  // have the catalogue read, while api stays false.
  trace = ConnectionTrace{"203.0.113.7", "NL"};
  const AutofixNetworkFacts facts = settle(AutofixNetwork::measure(args(false, false))).value();
  EXPECT_TRUE(facts.direct);
  EXPECT_FALSE(facts.api);
  EXPECT_EQ(catalogueReads, 1);
}

TEST_F(AutofixNetworkTest, AnAccountChangeDuringTheReachProbesEndsTheMeasurement) {
  // Changes the account from inside a measurement, later than the catalogue reading. The struct is
  // local and cannot reach the fixture's members, so it takes the session by reference.
  struct SwitchingProbe final : LocationProbe {
    explicit SwitchingProbe(FakeSession& s) : session(s) {}
    async::Task<std::optional<time::Duration>> measure(VpnPackage) override {
      session.revision = 2;  // another account signed in meanwhile
      return ScriptedLocationProbe::ready(10ms);
    }
    void close() override { ++closes; }
    FakeSession& session;
    int closes = 0;
  };
  const auto switching = std::make_shared<SwitchingProbe>(session);
  AutofixNetworkContext given{
      .probes = [this](bool) { return probes; },
      .selectOwned = [](std::function<bool()>) { return async::makeReadyFuture(std::string("https://api.test")); },
      .catalogue = [this](AccountRequestScope, CurrencyTest) {
        return async::makeReadyFuture(DataOrFailure<std::vector<VpnCountry>>::data(countries));
      },
      .locationProbe = [switching] { return switching; },
  };
  AutofixNetwork::configure(given);
  EXPECT_THROW(settle(AutofixNetwork::measure(args(false, false))).value(), AutofixNetworkSuperseded);
  // The probe is closed on this path too, although the measurement ends with an exception and
  // gives no facts.
  EXPECT_EQ(switching->closes, 1);
}

TEST_F(AutofixNetworkTest, LostOwnershipSupersedes) {
  owned = false;
  EXPECT_THROW(settle(AutofixNetwork::measure(args(true, false))).value(), AutofixNetworkSuperseded);
  // The tunnel is up, so an owner would have stopped it. Ownership has to be tested before the
  // stop, or a caller that no longer owns the measurement would disconnect the VPN.
  EXPECT_EQ(stops, 0);
}

}  // namespace
}  // namespace korvel::app
