// The start options of a Draxo start: the features text built from the grant, the mode,
// the battery saver and the carrier ports; the grant kept fresh in secure storage with one
// fetch per key; the user's settings; on virtual time.

#include "app/services/draxo/options/draxo_start_options.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/draxo/options/draxo_carrier_facts.h"
#include "app/services/draxo/options/draxo_diagnostic_settings.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/time/rfc3339.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Completer;
using toolkit::async::Future;
using Ports = std::vector<std::string>;

const std::string kService = "42";
const std::string kDevice(32, 'b');
const Ports kDefaultPorts = {"2083", "2087", "2096", "8443", "8880", "24443", "44443", "22"};

// A grant as the backend hands it out (the app does not check the signature).
std::string grantText(const std::vector<std::string>& features, time::WallTime expires) {
  const json::Json payload = {{"kind", "korvel-draxo-features"}, {"features", features},
                              {"expires_at", time::formatRfc3339(expires)}};
  const std::string bytes = payload.dump();
  return json::Json{{"schema_version", 1},
                    {"key_id", "draxo-test-1"},
                    {"payload", crypto::base64Encode(crypto::asBytes(bytes))},
                    {"signature", "AAAA"}}
      .dump();
}

json::Json featuresOf(const json::Json& options) {
  return json::parse(options.at("features").get<std::string>()).value();
}

class DraxoStartOptionsTest : public testing::AppLoopTest {
 protected:
  DraxoStartOptionsTest() {
    DraxoPortPlans::reset();
    DraxoCanary::reset();
    DraxoStartOptions::configure({.storage = storage, .fetchGrant = [this](const std::string& s, const std::string& d) {
                                    return fetch(s, d);
                                  }});
  }
  ~DraxoStartOptionsTest() override {
    DraxoStartOptions::reset();
    DraxoPortPlans::reset();
    DraxoCanary::reset();
  }

  // The backend's grant after `fetchDelay`; none when `fetched` is none.
  Future<std::optional<std::string>> fetch(const std::string& serviceId, const std::string& deviceId) {
    ++fetches;
    EXPECT_EQ(serviceId, kService);
    EXPECT_EQ(deviceId, kDevice);
    Completer<std::optional<std::string>> answer(executor);
    std::optional<std::string> value = fetched;
    executor.postAfter(fetchDelay, [answer, value] { answer.complete(value); });
    return answer.future();
  }
  time::WallTime now() const { return clock.wallNow(); }
  std::optional<std::string> storedGrant() const {
    return storage->stored(DraxoStartOptions::grantKey(kService, kDevice));
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::optional<std::string> fetched;
  time::Duration fetchDelay = 200ms;
  int fetches = 0;
};

TEST_F(DraxoStartOptionsTest, StartOptionsFromGrantModeSaverAndPorts) {
  const std::string v2 = grantText({"v2"}, now() + 1h);
  const std::string v1only = grantText({"d2_hybrid"}, now() + 1h);
  struct Case {
    const char* what;
    std::string grant;
    std::vector<std::string> features;
    std::string mode;
    bool saver;
    std::optional<Ports> ports;
    json::Json added;  // the members added to the grant object; null: "features" is the grant text
    bool force;
  };
  const std::vector<Case> cases = {
      {"nothing to add: the grant as it is", v2, {"v2"}, "auto", false, std::nullopt, nullptr, false},
      {"d2 without v2 adds no mode", v1only, {"d2_hybrid"}, "d2", false, std::nullopt, nullptr, false},
      {"d2 with v2", v2, {"v2"}, "d2", false, std::nullopt, {{"diagnostic_mode", "d2"}}, false},
      {"d1 with v2 also forces protocol 1", v2, {"v2"}, "d1", false, std::nullopt, {{"diagnostic_mode", "d1"}}, true},
      {"every member, in order",
       v2,
       {"v2"},
       "d2",
       true,
       Ports{"22"},
       {{"diagnostic_mode", "d2"}, {"battery_saver", true}, {"carrier_ports", {"22"}}},
       false},
      {"an empty port list is kept", v2, {"v2"}, "auto", false, Ports{}, {{"carrier_ports", json::Json::array()}},
       false},
  };
  for (const Case& c : cases) {
    json::Json options = DraxoStartOptions::startOptions(c.grant, c.features, c.mode, c.saver, c.ports);
    if (c.added.is_null()) {
      EXPECT_EQ(options.at("features"), c.grant) << c.what;
    } else {
      json::Json expected = json::parse(c.grant).value();
      for (const auto& [key, value] : c.added.items()) expected[key] = value;
      EXPECT_EQ(featuresOf(options).dump(), expected.dump()) << c.what;  // member order too
    }
    EXPECT_EQ(options.contains("force_draxo1"), c.force) << c.what;
  }
}

TEST_F(DraxoStartOptionsTest, WithoutAGrantOnlyTheSaverAndPortsGo) {
  json::Json options = DraxoStartOptions::startOptions("", {}, "auto", true, Ports{"22"});
  EXPECT_EQ(featuresOf(options).dump(), R"({"battery_saver":true,"carrier_ports":["22"]})");
  EXPECT_FALSE(options.contains("force_draxo1"));
  // A grant that no longer decodes goes on unchanged; the core refuses it.
  options = DraxoStartOptions::startOptions("not json", {"v2"}, "d1", true, Ports{"22"});
  EXPECT_EQ(options.at("features"), "not json");
}

TEST_F(DraxoStartOptionsTest, GrantPayloadFeaturesAndExpiry) {
  const time::WallTime expires = time::parseRfc3339("2031-05-06T07:08:09Z").value();
  const std::string grant = grantText({"v2", "d2_hybrid"}, expires);
  EXPECT_EQ(DraxoStartOptions::grantFeatures(grant), (std::vector<std::string>{"v2", "d2_hybrid"}));
  EXPECT_EQ(DraxoStartOptions::grantExpiry(grant), expires);
  for (const std::optional<std::string>& bad :
       {std::optional<std::string>(), std::optional<std::string>("[]"),
        std::optional<std::string>(R"({"payload":"***"})"), std::optional<std::string>(R"({"payload":"W10="})")}) {
    EXPECT_TRUE(DraxoStartOptions::grantFeatures(bad).empty()) << bad.value_or("<none>");
    EXPECT_FALSE(DraxoStartOptions::grantExpiry(bad)) << bad.value_or("<none>");
  }
}

TEST_F(DraxoStartOptionsTest, AStoredGrantWithMoreThanAMinuteIsUsedAtOnceAndReplacedLater) {
  const std::string old = grantText({"v2"}, now() + 61s);
  const std::string renewed = grantText({"v2", "d2_hybrid"}, now() + 1h);
  storage->seed(DraxoStartOptions::grantKey(kService, kDevice), old);
  fetched = renewed;
  Future<std::optional<std::string>> grant = DraxoStartOptions::_grant(kService, kDevice);
  executor.runUntilIdle();
  ASSERT_TRUE(grant.isReady()) << "not waiting for the refresh";
  EXPECT_EQ(grant.value(), old);
  EXPECT_EQ(storedGrant(), old);
  executor.advance(fetchDelay);
  EXPECT_EQ(storedGrant(), renewed) << "the background refresh stored its grant";
  EXPECT_EQ(fetches, 1);
}

TEST_F(DraxoStartOptionsTest, AStoredGrantWithLessThanAMinuteWaitsForTheRefresh) {
  const std::string old = grantText({"v2"}, now() + 59s);
  const std::string renewed = grantText({"v2"}, now() + 1h);
  storage->seed(DraxoStartOptions::grantKey(kService, kDevice), old);
  fetched = renewed;
  Future<std::optional<std::string>> grant = DraxoStartOptions::_grant(kService, kDevice);
  executor.runUntilIdle();
  EXPECT_FALSE(grant.isReady());
  EXPECT_EQ(await(grant), renewed);

  // A refresh that brings nothing falls back on the stored grant, even an expired one.
  const std::string expired = grantText({"v2"}, now() - 1h);
  storage->seed(DraxoStartOptions::grantKey(kService, kDevice), expired);
  fetched.reset();
  EXPECT_EQ(await(DraxoStartOptions::_grant(kService, kDevice)), expired);
  EXPECT_EQ(storedGrant(), expired);
}

TEST_F(DraxoStartOptionsTest, ConcurrentPreparesShareOneFetch) {
  fetched = grantText({"v2"}, now() + 1h);
  Future<json::Json> a = DraxoStartOptions::prepare(kService, kDevice);
  Future<json::Json> b = DraxoStartOptions::prepare(kService, kDevice);
  EXPECT_EQ(await(a), await(b));
  EXPECT_EQ(fetches, 1);
  // The entry is gone once the fetch ended: the next prepare fetches again.
  await(DraxoStartOptions::prepare(kService, kDevice));
  EXPECT_EQ(fetches, 2);
}

TEST_F(DraxoStartOptionsTest, PrepareBuildsTheOptionsOfAStart) {
  struct Case {
    const char* what;
    bool grant;
    std::string storedMode;  // "" for none
    std::optional<std::string> connectionMode;
    bool saver;
    bool saveDefaultDistribution;
    json::Json expected;  // the added members; "features" holds the grant plus them
    bool force;
  };
  const std::vector<Case> cases = {
      {"no grant: the default port list", false, "", std::nullopt, false, false,
       {{"carrier_ports", kDefaultPorts}}, false},
      {"saved defaults: an empty list", false, "", std::nullopt, true, true,
       {{"battery_saver", true}, {"carrier_ports", json::Json::array()}}, false},
      {"stored mode d1 with a v2 grant", true, "d1", std::nullopt, false, false,
       {{"diagnostic_mode", "d1"}, {"carrier_ports", kDefaultPorts}}, true},
      {"the connection's mode comes first", true, "d1", "d2", false, false,
       {{"diagnostic_mode", "d2"}, {"carrier_ports", kDefaultPorts}}, false},
  };
  for (const Case& c : cases) {
    DraxoPortPlans::reset();
    Preferences::setStorage(nullptr);  // fresh preferences: no saved distribution
    storage->clearFaults();
    for (const char* key : {DraxoDiagnosticSettings::kModeKey, DraxoDiagnosticSettings::kBatterySaverKey}) {
      settle(storage->deleteKey(key));
    }
    settle(storage->deleteKey(DraxoStartOptions::grantKey(kService, kDevice)));
    if (!c.storedMode.empty()) settle(DraxoDiagnosticSettings::setDiagnosticMode(c.storedMode));
    if (c.saver) settle(DraxoDiagnosticSettings::setBatterySaver(true));
    if (c.saveDefaultDistribution) {
      settle(DraxoPortPlans::setDraxoPortDistribution(
          kService, std::vector<int>(DraxoPortPlans::kDefaultFallbackPorts()), false));
      DraxoPortPlans::reset();  // the start loads it back from the preferences
    }
    DraxoCanary::setConnectionMode(kService, c.connectionMode);
    const std::string grant = grantText({"v2"}, now() + 1h);
    fetched = c.grant ? std::optional<std::string>(grant) : std::nullopt;

    json::Json options = await(DraxoStartOptions::prepare(kService, kDevice));
    json::Json expected = c.grant ? json::parse(grant).value() : json::Json::object();
    for (const auto& [key, value] : c.expected.items()) expected[key] = value;
    EXPECT_EQ(featuresOf(options).dump(), expected.dump()) << c.what;
    EXPECT_EQ(options.contains("force_draxo1"), c.force) << c.what;
  }
  EXPECT_TRUE(await(DraxoStartOptions::prepare("", kDevice)).empty()) << "an empty service id";
}

// The API as the app's wiring sets it up with KORVEL_BACKEND_ADDRESS: every built-in host
// connects to the backend's address; a door that is an address itself.
class BackendAddressesTest : public DraxoStartOptionsTest {
 protected:
  BackendAddressesTest() {
    ApiEndpointContext api;
    api.curl.connectTo = {"api.korvelvpn.test:443:203.0.113.80:8443", "api.korvel-backup.test:443:203.0.113.80:8443",
                          "www.korvelvpn.test:443:[2001:db8::80]:8443"};
    api.regularDoors = [] { return std::vector<std::string>{"https://192.0.2.44/api", "https://door.example/api"}; };
    ApiEndpoint::setContext(std::move(api));
  }
  ~BackendAddressesTest() override { ApiEndpoint::setContext({}); }
};

TEST_F(BackendAddressesTest, EveryStartNamesTheBackendItTalksTo) {
  EXPECT_EQ(DraxoStartOptions::backendAddresses(), (std::vector<std::string>{"192.0.2.44", "203.0.113.80"}));
  // With and without a grant: the addresses come last in the features object.
  for (bool withGrant : {false, true}) {
    const std::string grant = grantText({"v2"}, now() + 1h);
    fetched = withGrant ? std::optional<std::string>(grant) : std::nullopt;
    settle(storage->deleteKey(DraxoStartOptions::grantKey(kService, kDevice)));
    const json::Json features = featuresOf(await(DraxoStartOptions::prepare(kService, kDevice)));
    ASSERT_TRUE(features.is_object()) << withGrant;
    EXPECT_EQ(features.at("protected_addresses"), (std::vector<std::string>{"192.0.2.44", "203.0.113.80"}));
    EXPECT_EQ(std::prev(features.end()).key(), "protected_addresses");
    EXPECT_EQ(features.contains("signature"), withGrant);
  }
}

TEST_F(DraxoStartOptionsTest, ProtectedAddressesJoinTheFeaturesObject) {
  const std::vector<std::string> one = {"203.0.113.80"};
  struct Case {
    const char* what;
    json::Json options;
    std::vector<std::string> addresses;
    json::Json expected;
  };
  const std::vector<Case> cases = {
      {"no options yet", json::Json::object(), one,
       {{"features", R"({"protected_addresses":["203.0.113.80"]})"}}},
      {"after the other members", {{"features", R"({"battery_saver":true})"}, {"force_draxo1", true}}, one,
       {{"features", R"({"battery_saver":true,"protected_addresses":["203.0.113.80"]})"}, {"force_draxo1", true}}},
      {"an empty features text", {{"features", ""}}, one, {{"features", R"({"protected_addresses":["203.0.113.80"]})"}}},
      {"features that are no object stay", {{"features", "not json"}}, one, {{"features", "not json"}}},
      {"no addresses: unchanged", {{"features", R"({"battery_saver":true})"}}, {},
       {{"features", R"({"battery_saver":true})"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DraxoStartOptions::withProtectedAddresses(c.options, c.addresses).dump(), c.expected.dump()) << c.what;
  }
  // The app's own world knows no address of its backend: nothing is added.
  EXPECT_TRUE(DraxoStartOptions::backendAddresses().empty());
}

TEST_F(DraxoStartOptionsTest, DiagnosticModeAndTheOlderForceKey) {
  EXPECT_EQ(await(DraxoDiagnosticSettings::diagnosticMode()), "auto");
  storage->seed(DraxoDiagnosticSettings::kLegacyForceKey, "1");
  EXPECT_EQ(await(DraxoDiagnosticSettings::diagnosticMode()), "d1") << "the older form of d1";
  storage->seed(DraxoDiagnosticSettings::kModeKey, "d2");
  EXPECT_EQ(await(DraxoDiagnosticSettings::diagnosticMode()), "d2") << "a stored mode comes first";
  storage->seed(DraxoDiagnosticSettings::kModeKey, "D2");
  EXPECT_EQ(await(DraxoDiagnosticSettings::diagnosticMode()), "d1") << "not one of the three: the older key";

  settle(DraxoDiagnosticSettings::setDiagnosticMode("auto"));
  EXPECT_FALSE(storage->stored(DraxoDiagnosticSettings::kLegacyForceKey)) << "any set removes the older key";
  EXPECT_FALSE(storage->stored(DraxoDiagnosticSettings::kModeKey)) << "auto is stored as absent";
  settle(DraxoDiagnosticSettings::setDiagnosticMode("d1"));
  EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kModeKey), "d1");
  settle(DraxoDiagnosticSettings::setDiagnosticMode("d3"));
  EXPECT_FALSE(storage->stored(DraxoDiagnosticSettings::kModeKey));

  storage->seed(DraxoDiagnosticSettings::kModeKey, "d2");
  storage->setFaults({.failReads = true});
  EXPECT_EQ(await(DraxoDiagnosticSettings::diagnosticMode()), "auto") << "a storage failure";
  EXPECT_FALSE(await(DraxoDiagnosticSettings::batterySaver()));
}

TEST_F(DraxoStartOptionsTest, BatterySaverReportsAStorageFailure) {
  EXPECT_TRUE(await(DraxoDiagnosticSettings::setBatterySaver(true)));
  EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kBatterySaverKey), "1");
  EXPECT_TRUE(await(DraxoDiagnosticSettings::batterySaver()));
  EXPECT_TRUE(await(DraxoDiagnosticSettings::setBatterySaver(false)));
  EXPECT_FALSE(storage->stored(DraxoDiagnosticSettings::kBatterySaverKey));
  storage->setFaults({.refuseWrites = true});
  EXPECT_FALSE(await(DraxoDiagnosticSettings::setBatterySaver(true)));
  EXPECT_FALSE(await(DraxoDiagnosticSettings::batterySaver()));
}

TEST(DraxoCarrierFactsTest, FromTheNewestLines) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // oldest first
    std::optional<std::string> pool, protocol;
  };
  const std::vector<Case> cases = {
      {"a 1+2 pool followed by dropped",
       {"start", "pool DRAXO/1+2 hybrid 3 carriers, dropped 1"},
       "DRAXO/1+2 hybrid 3 carriers",
       "DRAXO/1+2"},
      {"a protocol line is newer than the pool",
       {"pool DRAXO/2 race 2 carriers", "protocol DRAXO/2 raced, 2 carriers"},
       "DRAXO/2 race 2 carriers",
       "DRAXO/2 raced"},
      {"nothing older than carrier ready",
       {"pool DRAXO/2 race", "carrier ready protocol DRAXO/1 ssh"},
       std::nullopt,
       "DRAXO/1 ssh"},
      {"no facts", {"hello", "protocol DRAXO/3"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    DraxoCarrierFacts facts = draxoCarrierFactsFromJournal(c.lines);
    EXPECT_EQ(facts.pool, c.pool) << c.what;
    EXPECT_EQ(facts.protocol, c.protocol) << c.what;
  }
}

}  // namespace
}  // namespace korvel::app
