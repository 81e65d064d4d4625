// Over real TLS against the local test backend, with the fake runner channels: the free
// page's connect saves the configuration (naming the page's base revision), allocates a
// session whose signed profile verifies and brings the Draxo tunnel up; the release ends the
// session at the backend, the deletion removes the configuration; the pair fallback plans
// its pair from the backend's configuration, capabilities and locations.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/connection/free/free_pair_fallback.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "lib/json/reader.h"
#include "testing/backend/free_vpn_backend.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;

const FreeDomesticPolicy kGermany{
    .version = "de-2026.3", .countryCode = "DE", .directDomains = {"bund.de", "sparkasse.de", "elster.de"}};

class FreeConnectTlsTest : public testing::ControllerTlsTest {
 protected:
  FreeConnectTlsTest() : ControllerTlsTest(Account::bareClient) {}

  void SetUp() override {
    ControllerTlsTest::SetUp();
    if (!active) return;
    FreeVpnConnection::reset();
    CacheSealer::configure({.storage = storage, .files = files, .workers = nullptr, .memoryOnly = false});
    DraxoIdentityStore::configure({.storage = storage});
    FreeVpnConnection::configure({.files = files, .folder = [] { return std::string("/support"); }, .memoryOnly = false});
  }
  void releaseOwn() override {
    FreeVpnConnection::reset();
    FreeVpnConnection::configure({});
    DraxoIdentityStore::configure({});
    CacheSealer::configure({});
  }

  std::string describe(const FreeConnectOutcome& got) {
    return (got.error ? got.error->reason + ": " + got.error->message : std::string("no error")) + " / " +
           got.detail.value_or("-");
  }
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
