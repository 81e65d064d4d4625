// The pair-entry watch against the local HTTPS backend over real TLS: a check of the services
// list loads the options of the exits of the automatic pair entries, once within the
// freshness time unless forced, and an exit that takes no paired entry is marked.

#include <gtest/gtest.h>

#include "app/models/active_service.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "testing/backend/service_api/entry_city_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::lockState;

class PairEntryWatchTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    PairEntryWatch::instance().reset();
    auto& state = server->serviceApi().state();
    auto lock = lockState(state);
    state.services(lock).push_back(json::Json{{"id", "501"}, {"location", "Oslo, NO"}});
    state.services(lock).push_back(json::Json{{"id", "601"}, {"location", "Moscow, RU"}});
  }
  void TearDown() override {
    if (active) PairEntryWatch::instance().reset();
    SignedInTlsTest::TearDown();
  }
};

TEST_F(PairEntryWatchTlsTest, ACheckLoadsTheExitsOfTheAutomaticPairEntries) {
  PairEntryWatch& watch = PairEntryWatch::instance();
  const ActiveServiceList services = {
      ActiveService::fromJson(json::Json{{"id", "601"}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", "501"}}),
      ActiveService::fromJson(json::Json{{"id", "501"}})};
  int told = 0;
  toolkit::async::ListenerHandle listening = watch.addScopedListener([&] { ++told; });
  watch.check(services);
  ASSERT_TRUE(pumpUntil([&] { return watch.optionsFor(501).has_value(); }));
  EXPECT_TRUE(watch.optionsFor(501)->enabled);
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(watch.optionsFor(601).has_value()) << "only exits are loaded";

  const std::size_t reads = server->requestCount("GET", "/services/501/entry-options");
  watch.check(services);
  toolkit::async::Future<void> forced = watch.refresh(501, true);
  ASSERT_TRUE(pump(forced));
  EXPECT_EQ(server->requestCount("GET", "/services/501/entry-options"), reads + 1) << "the check was fresh; force reads";

  server->serviceApi().module<korvel::testing::backend::EntryCityRoutes>().setIneligible("501");
  toolkit::async::Future<void> refused = watch.refresh(501, true);
  ASSERT_TRUE(pump(refused));
  EXPECT_TRUE(watch.isKnownIneligible(501));
  EXPECT_FALSE(watch.optionsFor(501).has_value());
}

}  // namespace
}  // namespace korvel::app
