// The home page loading the account's services from the local HTTPS backend over real TLS:
// the cached list at once, the one revalidation loop, stale results dropped, the merge with
// the shown list and the saved free service, and who may show a failure. The page is the
// real one, mounted in the widget tester; the backend answers in real time while the page's
// own timers run on the tester's virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "testing/backend/free_vpn_backend.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using toolkit::async::Future;

const std::string kRoute = "/services/active";
const std::vector<std::string> kFixtureIds = {"1001", "1002", "1003", "1004"};

json::Json serviceJson(const std::string& id, bool withProtocols) {
  json::Json j = {{"id", id}, {"location", "Oslo, NO"}};
  if (withProtocols) {
    j["configuration_version"] = "1";
    j["protocols"] =
        json::Json::array({{{"id", "wireguard"}, {"name", "wireguard"}, {"artefact_kinds", {"peer1_conf"}}}});
  }
  return j;
}
std::string body(const std::vector<json::Json>& services) {
  return json::Json({{"status", "success"}, {"data", services}}).dump();
}

class HomeServicesTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    tester = std::make_unique<ui::WidgetTester>();
    pageScope = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
    LocalStoreContext::set({.clock = &tester->clock()});
    VpnConnectionHistory::instance().reset();
    BusinessState::instance().reset();
    ServiceConfigurationCache::instance().configure({.memoryOnly = true});
    storage = std::make_shared<plugins::FakeSecureStorage>(tester->executor());
    ActiveServicesCacheService::instance().configure({.files = std::make_shared<MemoryFileSystem>(tester->clock()),
                                                      .storage = storage,
                                                      .folder = [] { return std::string("/support"); },
                                                      .memoryOnly = true,
                                                      .session = &MyApiAccountClient::instance()});
    // The account has no saved free configuration: the lists these cases compare are the
    // backend's paid services alone (the case of the saved free service puts it back).
    savedFreeConfiguration = server->freeVpn().savedConfiguration();
    server->freeVpn().setSavedConfiguration(std::nullopt);
    tester->pumpWidget(HomePage::create({}));
    ASSERT_TRUE(drive(VpnConnectionHistory::instance().load()));
  }
  void TearDown() override {
    if (active) {
      server->clearFaults();
      tester->pumpWidget(ui::SizedBox::create({}));
      HomeTrayActions::clearHandler();
      (void)drive(ActiveServicesCacheService::instance().clear());
      ActiveServicesCacheService::instance().configure({});
      ServiceConfigurationCache::instance().configure({});
      VpnConnectionHistory::instance().reset();
      LocalStoreContext::reset();
      // Requests still in flight end now, while the loop they answer to still exists.
      MyAPI::_http().close(true);
      tester->idle();
      pageScope.reset();
      tester.reset();
    }
    SignedInTlsTest::TearDown();
  }

  // Runs the page's loop and the network together until done (a safety bound, not a timing).
  bool driveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return pumpUntil(done, limit, [&] {
      tester->idle();
    });
  }
  template <class T>
  bool drive(const Future<T>& f) {
    return driveUntil([&] { return f.isReady(); });
  }
  template <class T>
  bool drive(const toolkit::async::Task<T>& t) {
    return drive(t.future());
  }

  HomePageState& page() { return tester->state<HomePageState>(ui::find::byType<HomePage>()); }
  std::vector<std::string> shownIds() {
    std::vector<std::string> out;
    for (const ActiveServicePtr& s : page()._servicesList._services) out.push_back(s->id());
    return out;
  }
  std::size_t fetches() const { return server->requestCount("GET", kRoute); }
  void slowAnswers(std::chrono::milliseconds delay) { server->setFault("GET", kRoute, {.delay = delay}); }

  // Declared first: it outlives the tester's loop and what that loop drops at its end.
  app::testing::ScopedConnectionState controller;
  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> pageScope;
  std::shared_ptr<plugins::FakeSecureStorage> storage;
  std::optional<json::Json> savedFreeConfiguration;
};

TEST_F(HomeServicesTlsTest, TheCachedListShowsAtOnceAndTheBackendsListReplacesIt) {
  const ActiveServiceList cached = {ActiveService::fromJson(serviceJson("svc-cached", true))};
  ASSERT_TRUE(drive(ActiveServicesCacheService::instance().save(cached)));
  ASSERT_TRUE(page()._servicesList._servicesLoading);
  slowAnswers(std::chrono::milliseconds(600));

  Future<void> load = page()._loadActiveServers().future();
  ASSERT_TRUE(driveUntil([&] { return !page()._servicesList._services.empty(); }));
  EXPECT_EQ(shownIds(), std::vector<std::string>{"svc-cached"});
  EXPECT_FALSE(page()._servicesList._servicesLoading);
  EXPECT_FALSE(load.isReady()) << "the backend has not answered yet";

  ASSERT_TRUE(drive(load));
  EXPECT_EQ(shownIds(), kFixtureIds);
  EXPECT_TRUE(page()._servicesList._servicesFetchedOnce);
  ASSERT_TRUE(page()._selectedService);
  EXPECT_EQ(page()._selectedService->id(), "1001");
  // What the backend listed is what the cache now keeps.
  std::shared_ptr<const ActiveServiceList> kept = ActiveServicesCacheService::instance().lastKnown();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), kFixtureIds.size());
  EXPECT_EQ(fetches(), 1u);
  // The company service of the list is reported to the company state.
  EXPECT_EQ(BusinessState::instance().seenCorporateServiceIds(), std::set<std::string>{"1004"});
}

TEST_F(HomeServicesTlsTest, ACallDuringAPassJoinsItAndForcedCallsAddExactlyOnePass) {
  slowAnswers(std::chrono::milliseconds(500));
  Future<void> first = page()._revalidateActiveServersInBackground().future();
  ASSERT_TRUE(driveUntil([&] { return fetches() == 1; }));
  const int generation = page()._servicesList._fetchGeneration;

  // Joining: no new fetch, the same loop.
  Future<void> joined = page()._revalidateActiveServersInBackground().future();
  // The running pass's answer is now stale; three forced calls still give one more pass.
  server->setRoute("GET", kRoute, body({serviceJson("svc-new", true)}));
  std::vector<Future<void>> forced;
  for (int i = 0; i < 3; ++i) forced.push_back(page()._revalidateActiveServersInBackground(true).future());

  // The stale pass ends silently: no notice comes and goes while the next pass runs.
  bool noticeShown = false;
  ASSERT_TRUE(driveUntil([&] {
    noticeShown = noticeShown || page()._homeError.has_value();
    return first.isReady();
  }));
  EXPECT_FALSE(noticeShown);
  for (const Future<void>& f : forced) EXPECT_TRUE(f.isReady());
  EXPECT_TRUE(joined.isReady());
  EXPECT_EQ(fetches(), 2u);
  EXPECT_EQ(shownIds(), std::vector<std::string>{"svc-new"});
  // Only the second pass's answer was taken.
  EXPECT_EQ(page()._servicesList._fetchGeneration, generation + 1);
  EXPECT_FALSE(page()._servicesList._revalidationFuture.has_value());

  // A later call starts a new loop.
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  EXPECT_EQ(fetches(), 3u);
}

TEST_F(HomeServicesTlsTest, AnAnswerForTheAccountBeforeASwitchIsDropped) {
  slowAnswers(std::chrono::milliseconds(500));
  Future<void> pass = page()._revalidateActiveServersInBackground().future();
  ASSERT_TRUE(driveUntil([&] { return fetches() == 1; }));
  MyAPI::_adoptTokens(app::testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");

  ASSERT_TRUE(drive(pass));
  EXPECT_TRUE(page()._servicesList._services.empty());
  EXPECT_FALSE(page()._homeError.has_value());
  EXPECT_EQ(page()._servicesList._fetchGeneration, 0);
  EXPECT_FALSE(page()._servicesList._servicesFetchedOnce);
}

TEST_F(HomeServicesTlsTest, AShownCopyWithProtocolsStaysWhenTheAnswerLostThem) {
  server->setRoute("GET", kRoute, body({serviceJson("svc-a", true), serviceJson("svc-b", true)}));
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  const ActiveServicePtr shownA = page()._servicesList._services.at(0);

  // The next answer describes svc-a without protocols, provisioning or an operation.
  server->setRoute("GET", kRoute, body({serviceJson("svc-a", false), serviceJson("svc-b", true)}));
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  ASSERT_EQ(shownIds(), (std::vector<std::string>{"svc-a", "svc-b"}));
  EXPECT_EQ(page()._servicesList._services.at(0), shownA);
  EXPECT_FALSE(page()._servicesList._services.at(0)->protocols().empty());
}

// A partial summary may leave out services the account still has: the shown ones stay and
// the wish to connect one of them stays; the next whole answer decides.
TEST_F(HomeServicesTlsTest, APartialSummaryKeepsTheShownServicesAndTheWish) {
  VpnDesiredState::reset();
  server->setRoute("GET", kRoute, body({serviceJson("svc-a", true), serviceJson("svc-b", true)}));
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  ASSERT_EQ(shownIds(), (std::vector<std::string>{"svc-a", "svc-b"}));
  ASSERT_TRUE(drive(VpnDesiredState::remember("svc-b", VPNProtocolType::wireguard)));

  server->setRoute("GET", kRoute,
                   json::Json({{"status", "success"}, {"data", {serviceJson("svc-a", true)}}, {"summary_partial", true}})
                       .dump());
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"svc-a", "svc-b"}));
  tester->idle();
  ASSERT_TRUE(VpnDesiredState::sessionWish().has_value());
  EXPECT_EQ(VpnDesiredState::sessionWish()->serviceId, "svc-b");

  server->setRoute("GET", kRoute, body({serviceJson("svc-a", true)}));
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  EXPECT_EQ(shownIds(), std::vector<std::string>{"svc-a"});
  EXPECT_TRUE(driveUntil([] { return !VpnDesiredState::sessionWish().has_value(); }))
      << "a whole answer without the wished service forgets the wish";
  VpnDesiredState::reset();
}

TEST_F(HomeServicesTlsTest, TheSavedFreeServiceIsAddedOnceAndNeverCached) {
  server->setRoute("GET", kRoute, body({serviceJson("svc-a", true)}));
  // The free tier read when the page opened found no saved configuration; once the account
  // has one, the page's own read builds the saved free service.
  ASSERT_TRUE(driveUntil([&] { return page()._free._freeReady; }));
  ASSERT_FALSE(page()._free._hasSavedFreeService);
  ASSERT_TRUE(savedFreeConfiguration);
  server->freeVpn().setSavedConfiguration(savedFreeConfiguration);
  ASSERT_TRUE(drive(page()._loadFreeAvailable()));
  ASSERT_TRUE(page()._free._hasSavedFreeService);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"svc-a", "free:saved"}));
    std::shared_ptr<const ActiveServiceList> kept = ActiveServicesCacheService::instance().lastKnown();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->at(0)->id(), "svc-a");
  }

  // An answer that lists a free service itself gets no second one.
  server->setRoute("GET", kRoute,
                   body({serviceJson("svc-a", true), json::Json{{"id", "free:live-1"}, {"service_tier", "free"}}}));
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"svc-a", "free:live-1"}));
}

TEST_F(HomeServicesTlsTest, AFailureOverAShownListIsQuietUnlessTheUserAskedForTheRefresh) {
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  ASSERT_EQ(shownIds(), kFixtureIds);

  server->setFault("GET", kRoute, {.status = 503});
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  EXPECT_EQ(shownIds(), kFixtureIds) << "a failed read never empties the list";
  EXPECT_FALSE(page()._homeError.has_value());

  ASSERT_TRUE(drive(page()._refreshActiveServers()));
  EXPECT_TRUE(page()._homeError.has_value()) << "the reload button's failure is shown";
  EXPECT_FALSE(page()._servicesList._refreshingServices);
  EXPECT_EQ(shownIds(), kFixtureIds);

  // The next successful fetch that owns the notice clears it.
  server->clearFaults();
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  EXPECT_FALSE(page()._homeError.has_value());
}

TEST_F(HomeServicesTlsTest, AFailureWithNothingShownFallsBackToTheCachedList) {
  const ActiveServiceList cached = {ActiveService::fromJson(serviceJson("svc-cached", true))};
  ASSERT_TRUE(drive(ActiveServicesCacheService::instance().save(cached)));
  server->setFault("GET", kRoute, {.status = 503});
  // First the list kept in memory for this account.
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  EXPECT_EQ(shownIds(), std::vector<std::string>{"svc-cached"});
  EXPECT_FALSE(page()._servicesList._servicesLoading);
  EXPECT_FALSE(page()._homeError.has_value()) << "something is shown";

  // After new tokens the list in memory no longer counts; the stored one is read.
  page()._servicesList._services.clear();
  MyAPI::accountRevision().raise();
  ASSERT_FALSE(ActiveServicesCacheService::instance().lastKnownForCurrentAccount());
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  EXPECT_EQ(shownIds(), std::vector<std::string>{"svc-cached"});
}

TEST_F(HomeServicesTlsTest, AResetKeepsTheSelectionAndAddingAServerAlwaysReloads) {
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  page()._selectedService = page()._servicesList._services.at(2);
  const std::size_t before = fetches();
  ASSERT_TRUE(drive(page()._resetRuntimeServicesAndReload()));
  EXPECT_EQ(fetches(), before + 1);
  EXPECT_TRUE(page()._selection._customerChoseService);
  ASSERT_TRUE(page()._selectedService);
  EXPECT_EQ(page()._selectedService->id(), "1003");

  const int revision = page()._servicesList._listRevision;
  ASSERT_TRUE(drive(page()._addNewServer()));
  EXPECT_EQ(fetches(), before + 2) << "nothing was bought and the list is still reloaded";
  EXPECT_EQ(page()._servicesList._listRevision, revision + 1);
}

TEST_F(HomeServicesTlsTest, AFailureWithNothingToShowShowsItsMessage) {
  server->setFault("GET", kRoute, {.status = 503});
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  EXPECT_TRUE(page()._servicesList._services.empty());
  EXPECT_TRUE(page()._homeError.has_value());
  EXPECT_FALSE(page()._servicesList._servicesLoading);
  EXPECT_FALSE(page()._servicesList._servicesFetchedOnce);
}

TEST_F(HomeServicesTlsTest, AnErrorRaisedByOthersMeanwhileIsNotClearedByTheFetch) {
  slowAnswers(std::chrono::milliseconds(400));
  Future<void> pass = page()._revalidateActiveServersInBackground().future();
  ASSERT_TRUE(driveUntil([&] { return fetches() == 1; }));
  page()._setHomeError("connect_no_internet", {.origin = HomeErrorOrigin::capture()});
  ASSERT_TRUE(drive(pass));
  EXPECT_EQ(page()._servicesList._services.size(), kFixtureIds.size());
  EXPECT_EQ(page()._homeError, std::optional<std::string>("connect_no_internet"));
}

TEST_F(HomeServicesTlsTest, TheExtraPassAnswersToTheForcedCallersNotice) {
  slowAnswers(std::chrono::milliseconds(500));
  Future<void> first = page()._revalidateActiveServersInBackground().future();
  ASSERT_TRUE(driveUntil([&] { return fetches() == 1; }));
  // Another part of the page raises a notice; then a forced call comes that has seen it.
  page()._setHomeError("connect_no_internet", {.origin = HomeErrorOrigin::capture()});
  server->setFault("GET", kRoute, {.status = 503});
  Future<void> forced = page()._revalidateActiveServersInBackground(true).future();
  ASSERT_TRUE(drive(forced));
  EXPECT_TRUE(first.isReady());
  ASSERT_TRUE(page()._homeError.has_value());
  EXPECT_NE(*page()._homeError, "connect_no_internet") << "the forced caller owned the notice: the failure replaces it";

  // A plain call that came before a notice does not own it.
  server->clearFaults();
  slowAnswers(std::chrono::milliseconds(300));
  page()._servicesList._services.clear();
  Future<void> plain = page()._revalidateActiveServersInBackground().future();
  page()._setHomeError("connect_no_internet", {.origin = HomeErrorOrigin::capture()});
  ASSERT_TRUE(drive(plain));
  EXPECT_EQ(page()._homeError, std::optional<std::string>("connect_no_internet"));
}

TEST_F(HomeServicesTlsTest, AReadThatNeverAnswersEndsAtTheGuard) {
  slowAnswers(std::chrono::milliseconds(3000));
  Future<void> pass = page()._revalidateActiveServersInBackground().future();
  ASSERT_TRUE(driveUntil([&] { return fetches() == 1; }));
  tester->executor().advance(std::chrono::seconds(95));
  ASSERT_TRUE(driveUntil([&] { return pass.isReady(); }, std::chrono::seconds(2)))
      << "the page gives up on virtual time, before the backend answers";
  EXPECT_TRUE(page()._servicesList._services.empty());
  EXPECT_EQ(page()._homeError, std::optional<std::string>(MyAPI::tr("server_response_timeout_please_try_again")));
  EXPECT_FALSE(page()._servicesList._servicesLoading);
  EXPECT_FALSE(page()._servicesList._fetchWatchdog.has_value());
  EXPECT_FALSE(page()._servicesList._fetchCompleter.has_value());
}

TEST_F(HomeServicesTlsTest, SignOutEmptiesThePageAndSignInLoadsTheNewAccount) {
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  ASSERT_TRUE(page()._selectedService);
  page()._selection._customerChoseService = true;

  MyAPI::accessToken.reset();
  MyAPI::accountRevision().raise();
  // The page hears of the account change itself.
  EXPECT_TRUE(page()._servicesList._services.empty());
  EXPECT_FALSE(page()._selectedService);
  EXPECT_FALSE(page()._selection._customerChoseService);
  EXPECT_FALSE(page()._servicesList._servicesFetchedOnce);
  EXPECT_TRUE(page()._servicesList._servicesLoading);
  // Signed out, nothing is fetched.
  const std::size_t before = fetches();
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  ASSERT_TRUE(drive(page()._loadActiveServers()));
  EXPECT_EQ(fetches(), before);

  MyAPI::_adoptTokens(app::testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  // The page hears of the new account itself.
  ASSERT_TRUE(driveUntil([&] { return page()._servicesList._servicesFetchedOnce; }));
  EXPECT_EQ(shownIds(), kFixtureIds);
  EXPECT_FALSE(page()._servicesList._servicesLoading);
  EXPECT_EQ(fetches(), before + 1);
}

TEST_F(HomeServicesTlsTest, AnAccountChangeWithAListShownResetsTheFreeTierStateAndRefetches) {
  ASSERT_TRUE(drive(page()._revalidateActiveServersInBackground()));
  page()._servicesList._sourceFilter = "company";
  page()._free._freeReady = true;
  page()._free._hasSavedFreeService = true;
  page()._free._trialDismissed = true;
  page()._setHomeError("connect_no_internet", {.origin = HomeErrorOrigin::capture()});
  const int listRevision = page()._servicesList._listRevision;
  const std::size_t before = fetches();

  MyAPI::_adoptTokens(app::testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  // The page hears of the new account itself.
  EXPECT_FALSE(page()._homeError.has_value()) << "the notice of the other account goes";
  EXPECT_EQ(page()._servicesList._sourceFilter, "all");
  EXPECT_FALSE(page()._free._freeReady);
  EXPECT_FALSE(page()._free._hasSavedFreeService);
  EXPECT_FALSE(page()._free._trialDismissed);
  EXPECT_GT(page()._servicesList._listRevision, listRevision);
  ASSERT_TRUE(driveUntil([&] { return fetches() == before + 1 && !page()._servicesList._revalidationFuture; }));
  EXPECT_EQ(shownIds(), kFixtureIds);
}

}  // namespace
}  // namespace korvel::app
