// The missing-exit watch against the local backend over real TLS: a split saved while its
// exit was on the account names a missing exit once that service left the account; the
// backend's configuration is adopted; a refused read leaves what the watch knew.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/split_exits/split_missing_exits_watch.h"
#include "app/services/split_intent/location_split_request.h"
#include "testing/backend/route_fault.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::lockState;

class SplitMissingExitsWatchTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    SplitMissingExitsWatch::instance().reset();
    // Two services of the account with ids of the service's own form.
    auto& state = server->serviceApi().state();
    auto lock = lockState(state);
    state.services(lock).push_back({{"id", "501"}, {"location", "Amsterdam, NL"}, {"flag", "nl"}});
    state.services(lock).push_back({{"id", "502"}, {"location", "Paris, FR"}, {"flag", "fr"}});
  }
  void TearDown() override {
    if (active) {
      server->clearFaults();
      SplitMissingExitsWatch::instance().reset();
    }
    SignedInTlsTest::TearDown();
  }

  void saveSplit(json::Json config) {
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    (void)wait(locationSplitRequest("", scope, [] { return true; },
                                    {.body = std::move(config), .method = std::string("PUT")}));
  }
  void dropService(const std::string& id) {
    auto& state = server->serviceApi().state();
    auto lock = lockState(state);
    json::Json& services = state.services(lock);
    for (auto it = services.begin(); it != services.end(); ++it) {
      if (it->value("id", "") == id) {
        services.erase(it);
        return;
      }
    }
  }
  ActiveServiceList services() {
    return wait(getActiveServices({.includeFree = false})).data().value_or(ActiveServiceList{});
  }
  void check(const ActiveServiceList& list) {
    toolkit::async::Future<void> checking = SplitMissingExitsWatch::instance().check(list, true);
    ASSERT_TRUE(pump(checking));
  }
};

TEST_F(SplitMissingExitsWatchTlsTest, AnExitThatLeftTheAccountIsMissingAndTheSplitIsAdopted) {
  saveSplit({{"entry_service_id", "501"}, {"others", "direct"},
             {"rules", json::Json::array({{{"preset_id", "video"}, {"destination", "502"}}})}});
  check(services());
  SplitMissingExitsWatch& watch = SplitMissingExitsWatch::instance();
  EXPECT_TRUE(watch.missing().empty());
  ASSERT_TRUE(watch.adoptedConfig());
  EXPECT_EQ(watch.adoptedConfig()->entryServiceId, "501");
  ASSERT_EQ(watch.adoptedConfig()->rules.size(), 1u);

  dropService("502");
  const ActiveServiceList left = services();
  check(left);
  EXPECT_EQ(watch.entry(), "501");
  EXPECT_EQ(watch.missing(), (std::vector<std::string>{"502"}));

  // A refused read changes nothing.
  server->setFault("GET", "/split-tunneling", korvel::testing::backend::RouteFault{.status = 503, .times = 1});
  check(left);
  EXPECT_EQ(watch.missing(), (std::vector<std::string>{"502"}));
  EXPECT_FALSE(watch.busy());
}

}  // namespace
}  // namespace korvel::app
