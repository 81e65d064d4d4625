// The location catalogue calls over real TLS against the local backend: the full list signed
// in and out with its token rules, the locations a service may move to, and a change of
// location that the next services and configuration answers show.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/active_services/get_service_configuration.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/api/my_api_account_client.h"
#include "app/models/ru_closed_answer.h"
#include "app/services/locations/available_locations.h"
#include "app/services/locations/change_location.h"
#include "app/services/locations/full_package_list.h"
#include "lib/json/reader.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::CatalogueRoutes;
using korvel::testing::backend::RouteFault;

constexpr const char* kFullList = "/packages/full-list";

class LocationCallsTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    forgetCachedFullPackageListForTesting();
  }
  void TearDown() override {
    forgetCachedFullPackageListForTesting();
    RefreshingTlsTest::TearDown();
  }

  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

  std::string lastHeader(const std::string& route, const std::string& name) {
    std::string value = "<none>";
    for (const auto& r : server->requests()) {
      if (r.route == route) value = r.header(name);
    }
    return value;
  }

  ActiveServicePtr listed(const std::string& id) {
    DataOrFailure<ActiveServiceList> list = wait(getActiveServices());
    EXPECT_TRUE(list.isSuccess()) << list.message().value_or("");
    if (!list.isSuccess()) return nullptr;
    for (const ActiveServicePtr& s : *list.data()) {
      if (s->id() == id) return s;
    }
    return nullptr;
  }

  CatalogueRoutes& catalogue() { return server->serviceApi().module<CatalogueRoutes>(); }
};

TEST_F(LocationCallsTlsTest, TheFullListSignedInIsRememberedForThePeeks) {
  EXPECT_FALSE(peekAnyCachedFullPackageList().has_value());
  DataOrFailure<std::vector<VpnCountry>> list = wait(getFullPackageList());
  ASSERT_TRUE(list.isSuccess()) << list.message().value_or("");
  EXPECT_EQ(list.data()->size(), 6u);
  EXPECT_EQ(lastHeader(kFullList, "Authorization"), "Bearer " + *MyAPI::accessToken);
  ASSERT_TRUE(peekCachedFullPackageList().has_value());
  EXPECT_EQ(peekCachedFullPackageList()->size(), 6u);

  // Another account's page does not reuse it; any reader within half an hour does.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  EXPECT_FALSE(peekCachedFullPackageList().has_value());
  EXPECT_TRUE(peekAnyCachedFullPackageList().has_value());
}

TEST_F(LocationCallsTlsTest, TheFullListRefreshesTheTokenOnceSignedInAndNeverSignedOut) {
  server->setFault("GET", kFullList, RouteFault{.status = 401, .times = 1});
  DataOrFailure<std::vector<VpnCountry>> refreshed = wait(getFullPackageList());
  ASSERT_TRUE(refreshed.isSuccess()) << refreshed.message().value_or("");
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  EXPECT_EQ(server->requestCount("GET", kFullList), 2u);

  server->setFault("GET", kFullList, RouteFault{.status = 401, .times = 2});
  DataOrFailure<std::vector<VpnCountry>> twice = wait(getFullPackageList());
  EXPECT_EQ(twice.message(), std::optional<std::string>(MyAPI::tr("unauthorized_please_try_again")));
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 2u) << "one refresh per call";

  MyAPI::_clearTokensForAccountChange();
  server->clearRequests();
  DataOrFailure<std::vector<VpnCountry>> anonymous = wait(getFullPackageList());
  ASSERT_TRUE(anonymous.isSuccess()) << anonymous.message().value_or("");
  EXPECT_EQ(lastHeader(kFullList, "Authorization"), "") << "signed out, no token is sent";

  server->setFault("GET", kFullList, RouteFault{.status = 401, .times = 1});
  DataOrFailure<std::vector<VpnCountry>> refused = wait(getFullPackageList());
  EXPECT_EQ(refused.message(), std::optional<std::string>(MyAPI::tr("unauthorized_please_try_again")));
  EXPECT_FALSE(refused.code().has_value());
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 0u);
}

TEST_F(LocationCallsTlsTest, AFullListThatArrivesForAnotherAccountIsDropped) {
  server->setFault("GET", kFullList, RouteFault{.delay = std::chrono::milliseconds(200)});
  toolkit::async::Future<DataOrFailure<std::vector<VpnCountry>>> pending = getFullPackageList().future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", kFullList) == 1; }));
  MyAPI::_clearTokensForAccountChange();
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().code(), std::optional<std::string>("account_superseded"));
  EXPECT_EQ(pending.value().message(), std::optional<std::string>(MyAPI::tr("promo_account_changed")));
  EXPECT_FALSE(peekAnyCachedFullPackageList().has_value()) << "nothing of it is remembered";
}

TEST_F(LocationCallsTlsTest, AvailableLocationsCheckTheIdBeforeAnyRequest) {
  DataOrFailure<std::vector<VpnCountry>> places =
      wait(getAvailableLocations({.serviceId = "1001", .accountScope = scope()}));
  ASSERT_TRUE(places.isSuccess()) << places.message().value_or("");
  EXPECT_FALSE(places.data()->empty());
  EXPECT_EQ(server->requestCount("GET", "/services/1001/available-locations"), 1u);

  struct Case {
    const char* id;
    const char* message;
  };
  const std::size_t before = server->requests().size();
  for (const Case& c : {Case{"", "service_id is required"}, Case{"../account", "service_id is invalid"},
                        Case{"1?x=1", "service_id is invalid"}, Case{"a b", "service_id is invalid"}}) {
    DataOrFailure<std::vector<VpnCountry>> refused = wait(getAvailableLocations({.serviceId = c.id, .accountScope = scope()}));
    EXPECT_EQ(refused.message(), std::optional<std::string>(c.message)) << c.id;
  }
  EXPECT_EQ(server->requests().size(), before) << "nothing was sent";

  DataOrFailure<std::vector<VpnCountry>> unknown =
      wait(getAvailableLocations({.serviceId = "svc-9999", .accountScope = scope()}));
  EXPECT_FALSE(unknown.isSuccess());
  EXPECT_EQ(unknown.message(), std::optional<std::string>("No service svc-9999 on this account"));

  bool current = true;
  server->setFault("GET", "/services/1001/available-locations", RouteFault{.delay = std::chrono::milliseconds(200)});
  toolkit::async::Future<DataOrFailure<std::vector<VpnCountry>>> pending =
      getAvailableLocations({.serviceId = "1001", .accountScope = scope(), .isCurrent = [&current] { return current; }})
          .future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/services/1001/available-locations") == 2; }));
  current = false;
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().code(), std::optional<std::string>("account_superseded"));
}

TEST_F(LocationCallsTlsTest, AChangeOfLocationMovesTheServiceForTheNextCalls) {
  DataOrFailure<> moved = wait(changeLocation(
      {.accountScope = scope(), .cityId = "", .groupId = "de", .serviceId = "1001"}));
  ASSERT_TRUE(moved.isSuccess()) << moved.message().value_or("");
  const std::vector<json::Json> bodies = catalogue().changeRequests();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], (json::Json{{"group_id", "de"}, {"ru_open_check", true}})) << "no city, nothing accepted";
  EXPECT_EQ(lastHeader("/services/1001/change-location", "Content-Type"), "application/json");

  const ActiveServicePtr service = listed("1001");
  ASSERT_NE(service, nullptr);
  EXPECT_NE(service->locationLabel().find("DE"), std::string::npos) << service->locationLabel();
  DataOrFailure<ActiveServicePtr> full =
      wait(getServiceConfiguration(service, service->serviceProtocols().at(0).identifier()));
  ASSERT_TRUE(full.isSuccess()) << full.message().value_or("");
  EXPECT_EQ((*full.data())->locationLabel(), service->locationLabel());
  EXPECT_EQ((*full.data())->configurationVersion(), service->configurationVersion());
}

TEST_F(LocationCallsTlsTest, ALocationClosedFromRussiaIsOfferedWithItsAlternatives) {
  catalogue().closeForRussia("nl", json::Json::array({json::Json{{"group_id", "de"}, {"package_id", "301"},
                                                                  {"city_id", "fra"}, {"flag", "DE"}},
                                                       json::Json{{"package_id", "no group"}}}));
  DataOrFailure<> refused =
      wait(changeLocation({.accountScope = scope(), .cityId = "ams", .groupId = "nl", .serviceId = "1002"}));
  EXPECT_EQ(refused.code(), std::optional<std::string>(RuClosedAnswer::kCode));
  EXPECT_EQ(refused.message(), std::optional<std::string>(MyAPI::tr("ru_closed_title")));
  const RuClosedAnswer* closed = std::any_cast<RuClosedAnswer>(&refused.details());
  ASSERT_NE(closed, nullptr);
  ASSERT_EQ(closed->alternatives.size(), 1u) << "an alternative without a group is left out";
  EXPECT_EQ(closed->alternatives[0].cityId, std::optional<std::string>("fra"));

  DataOrFailure<> accepted = wait(changeLocation(
      {.acceptClosed = true, .accountScope = scope(), .cityId = "ams", .groupId = "nl", .serviceId = "1002"}));
  ASSERT_TRUE(accepted.isSuccess()) << accepted.message().value_or("");
  EXPECT_EQ(catalogue().changeRequests().back(),
            (json::Json{{"city_id", "ams"}, {"group_id", "nl"}, {"ru_open_check", true}, {"accept_closed", true}}));
}

TEST_F(LocationCallsTlsTest, AChangeOfLocationChecksItsArgumentsAndReadsRefusalCodes) {
  const std::size_t before = server->requests().size();
  DataOrFailure<> noGroup = wait(changeLocation({.accountScope = scope(), .groupId = "", .serviceId = "1001"}));
  EXPECT_EQ(noGroup.message(), std::optional<std::string>(MyAPI::tr("please_select_location_and_package")));
  DataOrFailure<> noService = wait(changeLocation({.accountScope = scope(), .groupId = "de", .serviceId = ""}));
  EXPECT_EQ(noService.message(), std::optional<std::string>("service_id is required"));
  DataOrFailure<> badService = wait(changeLocation({.accountScope = scope(), .groupId = "de", .serviceId = "1#x"}));
  EXPECT_EQ(badService.message(), std::optional<std::string>("service_id is invalid"));
  EXPECT_EQ(server->requests().size(), before) << "nothing was sent";

  DataOrFailure<> unknownCity =
      wait(changeLocation({.accountScope = scope(), .cityId = "nowhere", .groupId = "de", .serviceId = "1001"}));
  EXPECT_EQ(unknownCity.code(), std::optional<std::string>("location_not_found"));
  EXPECT_EQ(unknownCity.message(), std::optional<std::string>("No such city"));
}

TEST_F(LocationCallsTlsTest, AMistypedCatalogueFailsBothReadsAndKeepsTheLastGoodList) {
  DataOrFailure<std::vector<VpnCountry>> good = wait(getFullPackageList());
  ASSERT_TRUE(good.isSuccess()) << good.message().value_or("");

  // One price sent as a number instead of a text spoils the whole catalogue.
  catalogue().setCatalogue(
      json::parse(R"([{"id":"de","flag":"DE","packages":[{"id":"1","pricing":[{"price":4.99}]}]}])").value());
  DataOrFailure<std::vector<VpnCountry>> list = wait(getFullPackageList());
  EXPECT_FALSE(list.isSuccess());
  EXPECT_EQ(list.code(), std::optional<std::string>(kServicesInvalidResponse));
  EXPECT_EQ(list.message(), std::optional<std::string>(MyAPI::tr(kServicesInvalidResponse)));
  ASSERT_TRUE(peekCachedFullPackageList().has_value()) << "the last good list stays for the peeks";
  EXPECT_EQ(peekCachedFullPackageList()->size(), good.data()->size());

  DataOrFailure<std::vector<VpnCountry>> places =
      wait(getAvailableLocations({.serviceId = "1001", .accountScope = scope()}));
  EXPECT_FALSE(places.isSuccess());
  EXPECT_EQ(places.code(), std::optional<std::string>(kServicesInvalidResponse));
}

}  // namespace
}  // namespace korvel::app
