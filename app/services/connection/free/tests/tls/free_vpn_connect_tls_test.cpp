// Over real TLS against the local test backend, with the fake runner channels: the free
// page's connect saves the configuration (naming the page's base revision), allocates a
// session whose signed profile verifies and brings the Draxo tunnel up; the release ends the
// session at the backend, the deletion removes the configuration; the pair fallback plans
// its pair from the backend's configuration, capabilities and locations.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/connection/free/free_pair_fallback.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/memory_file_system.h"
#include "lib/json/reader.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/free_vpn_backend.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using toolkit::async::Future;

const FreeDomesticPolicy kGermany{
    .version = "de-2026.3", .countryCode = "DE", .directDomains = {"bund.de", "sparkasse.de", "elster.de"}};

class FreeConnectTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Preferences::setStorage(nullptr);
    drivers = std::make_unique<testing::RealDrivers>(runner, executor.clock());
    ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &executor});
    FreeVpnConnection::reset();
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
    CacheSealer::configure({.storage = storage, .files = files, .workers = nullptr, .memoryOnly = false});
    DraxoIdentityStore::configure({.storage = storage});
    FreeVpnConnection::configure({.files = files, .folder = [] { return std::string("/support"); }, .memoryOnly = false});
    // The fixture account's own pair.
    MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiJjLTEwMDEifQ.s", std::string("rt-fixture-0001"));
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));  // lets pending writes settle
    ReconnectHold::configure({});
    MyAPI::_http().close(true);
    FreeVpnConnection::reset();
    FreeVpnConnection::configure({});
    DraxoIdentityStore::configure({});
    CacheSealer::configure({});
    drivers.reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  template <class V>
  V wait(const Future<V>& f) {
    EXPECT_TRUE(pump(f, std::chrono::seconds(60)));
    return f.value();
  }
  std::string describe(const FreeConnectOutcome& got) {
    return (got.error ? got.error->reason + ": " + got.error->message : std::string("no error")) + " / " +
           got.detail.value_or("-");
  }

  // Outlives the drivers' own controller and what the loop still runs after TearDown.
  testing::ScopedConnectionState loopController{testing::ScopedConnectionState::Companions::keep};
  toolkit::async::Executor::Scope scope{executor};
  korvel::testing::fakes::FakeRunner runner{executor};
  std::unique_ptr<testing::RealDrivers> drivers;
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  bool active = false;
};

TEST_F(FreeConnectTlsTest, ConnectReleaseAndDeleteTheFreeConfiguration) {
  FreeVpnConnection::setPendingBaseRevision(std::string("rev-1"));
  const FreeConnectOutcome got = wait(FreeVpnConnection::connectDetailed({11, 21}, kGermany, {}));
  ASSERT_TRUE(got.connected) << describe(got);
  const std::optional<json::Json> saved = server->freeVpn().savedConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["city_ids"], json::parse("[11,21]").value());
  const std::vector<backend::FreeSession> sessions = server->freeVpn().sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].cityIds, (std::vector<std::int64_t>{11, 21}));
  EXPECT_EQ(MyVPN::state().activeServiceId, "free:" + sessions[0].id);
  EXPECT_EQ(runner.draxo.callCount("connect"), 1u);
  EXPECT_EQ(wait(MyVPN::status()), ConnectionStatus::connected);
  const auto adopted = FreeVpnConnection::takeLastSaved();
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->first, (std::vector<std::int64_t>{11, 21}));
  EXPECT_EQ(adopted->second, (*saved)["config_revision"].get<std::string>());

  // The release stops the tunnel and ends the session at the backend.
  EXPECT_TRUE(wait(FreeVpnConnection::release()));
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_EQ(server->freeVpn().sessions()[0].state, "ended");
  EXPECT_EQ(server->requestCount("DELETE", "/free-vpn/session"), 1u);

  // A save that names a revision the backend moved past is refused.
  FreeVpnConnection::setPendingBaseRevision(std::string("rev-1"));
  const AccountRequestScope account = testing::captureScopeForTest();
  EXPECT_FALSE(wait(FreeVpnConnection::saveConfiguration({21}, kGermany, {}, account, [] { return true; })));
  EXPECT_EQ((*server->freeVpn().savedConfiguration())["city_ids"], json::parse("[11,21]").value());

  // Deleting while a session runs releases it first.
  const FreeConnectOutcome again = wait(FreeVpnConnection::connectDetailed({21}, kGermany, {}, {.persist = false}));
  ASSERT_TRUE(again.connected) << describe(again);
  EXPECT_TRUE(wait(FreeVpnConnection::deleteConfiguration(account, [] { return true; })));
  EXPECT_FALSE(server->freeVpn().savedConfiguration());
  EXPECT_EQ(server->freeVpn().sessions().back().state, "ended");
  EXPECT_FALSE(MyVPN::state().activeServiceId);
}

TEST_F(FreeConnectTlsTest, ThePairFallbackPlansFromTheBackendsLocations) {
  server->freeVpn().setSavedConfiguration(json::parse(
      R"({"city_ids":[21],"domestic_country_code":"RU","split_rules":[],"config_revision":"rev-1"})").value());
  const std::optional<FreePairPlan> plan = wait(FreePairFallback::planFromSaved([] { return true; }));
  ASSERT_TRUE(plan);
  // Moscow is the one Russian city; the recommended entry (11) is not at home.
  EXPECT_EQ(plan->cityIds, (std::vector<std::int64_t>{41, 21}));
  EXPECT_EQ(plan->exitCityId, 21);
  EXPECT_EQ(plan->policy.countryCode, "RU");
  EXPECT_FALSE(plan->explicitSingle);
  EXPECT_TRUE(wait(FreePairFallback::persist(*plan)));
  EXPECT_EQ((*server->freeVpn().savedConfiguration())["city_ids"], json::parse("[41,21]").value());
}

}  // namespace
}  // namespace korvel::app
