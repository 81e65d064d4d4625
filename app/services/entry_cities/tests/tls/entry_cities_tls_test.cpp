// The entry city, entry option and region calls against the local HTTPS backend over real
// TLS: the requests, what the backend keeps (the chosen city, a confirmed switch, a moved
// service), the cooldown's seconds, and the refusals each call reads its own way.

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/entry_cities/entry_city_calls.h"
#include "app/services/entry_cities/entry_option_calls.h"
#include "lib/json/reader.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/entry_city_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::EntryCityRoutes;
using korvel::testing::backend::lockState;

const std::string kService = "1001";

class EntryCitiesTlsTest : public testing::SignedInTlsTest {
 protected:
  korvel::testing::backend::ServiceApiState& state() { return server->serviceApi().state(); }
  EntryCityRoutes& routes() { return server->serviceApi().module<EntryCityRoutes>(); }
  korvel::testing::backend::ReceivedRequest lastRequest() {
    const auto seen = server->requests();
    return seen.empty() ? korvel::testing::backend::ReceivedRequest{} : seen.back();
  }
};

TEST_F(EntryCitiesTlsTest, AChosenCityIsKeptAndASecondChangeWaitsForTheCooldown) {
  DataOrFailure<ServiceEntryCitiesState> first = wait(getServiceEntryCities({.serviceId = kService}));
  ASSERT_TRUE(first.isSuccess()) << first.message().value_or("");
  EXPECT_TRUE(first.data()->paired);
  EXPECT_EQ(first.data()->currentCity, "mow");
  EXPECT_EQ(first.data()->cities.size(), 4u);
  EXPECT_FALSE(first.data()->isCityAvailable("kaz"));

  DataOrFailure<ChangeEntryCityResult> changed = wait(changeServiceEntryCity({.serviceId = kService, .city = "  LeD "}));
  ASSERT_TRUE(changed.isSuccess()) << changed.message().value_or("");
  EXPECT_EQ(json::parse(lastRequest().body).value(), (json::Json{{"city", "led"}})) << "trimmed, lower case";
  EXPECT_EQ(lastRequest().header("Content-Type"), "application/json");
  EXPECT_EQ(changed.data()->currentCity, "led");
  EXPECT_EQ(changed.data()->selectedMode, "led");

  DataOrFailure<ServiceEntryCitiesState> kept = wait(getServiceEntryCities({.serviceId = kService}));
  ASSERT_TRUE(kept.isSuccess());
  EXPECT_EQ(kept.data()->currentCity, "led") << "the backend keeps the change";
  EXPECT_GT(kept.data()->cooldownRemainingSeconds, 0);

  DataOrFailure<ChangeEntryCityResult> tooSoon = wait(changeServiceEntryCity({.serviceId = kService, .city = "ovb"}));
  EXPECT_EQ(tooSoon.code(), std::optional<std::string>("entry_city_cooldown"));
  const auto* seconds = std::any_cast<std::int64_t>(&tooSoon.details());
  ASSERT_NE(seconds, nullptr);
  EXPECT_GT(*seconds, 0);
  EXPECT_LE(*seconds, EntryCityRoutes::kDefaultCooldown.count());
}

TEST_F(EntryCitiesTlsTest, RefusalsAndArgumentChecks) {
  routes().setCooldown(std::chrono::seconds(0));
  DataOrFailure<ChangeEntryCityResult> full = wait(changeServiceEntryCity({.serviceId = kService, .city = "kaz"}));
  EXPECT_EQ(full.message(), std::optional<std::string>("This city cannot be chosen now"));
  EXPECT_EQ(full.code(), std::optional<std::string>("city_unavailable"));
  EXPECT_FALSE(full.details().has_value()) << "only a cooldown carries seconds";

  DataOrFailure<ServiceEntryCitiesState> unknown = wait(getServiceEntryCities({.serviceId = "svc-9"}));
  EXPECT_EQ(unknown.code(), std::optional<std::string>("service_not_found"));

  server->clearRequests();
  EXPECT_EQ(wait(getServiceEntryCities({.serviceId = "  "})).message(), std::optional<std::string>("service_id is required"));
  EXPECT_EQ(wait(changeServiceEntryCity({.serviceId = kService, .city = "  "})).message(),
            std::optional<std::string>("city is required"));
  EXPECT_EQ(wait(changeServiceEntryCity({.serviceId = "../x", .city = "led"})).message(),
            std::optional<std::string>("service_id is invalid"));
  EXPECT_TRUE(server->requests().empty()) << "argument checks send nothing";
}

TEST_F(EntryCitiesTlsTest, AnAnswerForAnAccountNoLongerCurrentIsDropped) {
  server->setFault("GET", "/services/1001/entry-cities", {.delay = std::chrono::milliseconds(200)});
  bool current = true;
  toolkit::async::Future<DataOrFailure<ServiceEntryCitiesState>> pending =
      getServiceEntryCities({.serviceId = kService, .isCurrent = [&current] { return current; }}).future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/services/1001/entry-cities") == 1; }));
  current = false;
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().code(), std::optional<std::string>("account_superseded"));
}

TEST_F(EntryCitiesTlsTest, EntryOptionsAndTheirIneligibleExit) {
  DataOrFailure<EntryOptions> options = wait(getEntryOptions(kService));
  ASSERT_TRUE(options.isSuccess()) << options.message().value_or("");
  EXPECT_TRUE(options.data()->enabled);
  EXPECT_EQ(options.data()->defaultKind, EntryKind::shared);
  EXPECT_EQ(options.data()->options.size(), 2u);

  routes().setIneligible("1002");
  DataOrFailure<EntryOptions> ineligible = wait(getEntryOptions("1002"));
  EXPECT_EQ(ineligible.code(), std::optional<std::string>("exit_not_eligible"));
  EXPECT_EQ(ineligible.message(), std::optional<std::string>("This exit takes no paired entry"));

  server->setRoute("GET", "/services/1003/entry-options", R"({"status":"error","message":"Busy","code":"busy"})", 503);
  DataOrFailure<EntryOptions> busy = wait(getEntryOptions("1003"));
  EXPECT_EQ(busy.message(), std::optional<std::string>("Busy"));
  EXPECT_EQ(busy.code(), std::optional<std::string>("busy"));

  server->setRoute("GET", "/services/1004/entry-options", R"({"status":"error"})", 422);
  EXPECT_EQ(wait(getEntryOptions("1004")).message(), std::optional<std::string>("exit_not_eligible"));
}

TEST_F(EntryCitiesTlsTest, OnlyTheOfferedSwitchIsConfirmedAndOnlyOnce) {
  EntryCityRoutes::offerSwitch(state(), kService, 7);
  DataOrFailure<bool> confirmed = wait(confirmPairEntrySwitch(kService, 7));
  ASSERT_TRUE(confirmed.isSuccess()) << confirmed.message().value_or("");
  EXPECT_EQ(confirmed.data(), std::optional<bool>(true));
  EXPECT_EQ(json::parse(lastRequest().body).value(), (json::Json{{"switch_id", 7}, {"device_id", ""}}));

  DataOrFailure<bool> again = wait(confirmPairEntrySwitch(kService, 7));
  EXPECT_EQ(again.message(), std::optional<std::string>("switch_not_found"));

  server->setRoute("POST", "/services/1002/entry-switch/confirm", R"({"status":"success"})", 200);
  EXPECT_EQ(wait(confirmPairEntrySwitch("1002", 1)).message(), std::optional<std::string>("unexpected_error"))
      << "only \"ok\" confirms";
}

TEST_F(EntryCitiesTlsTest, AQueuedServiceMovesToItsSiblingRegion) {
  {
    auto lock = lockState(state());
    (*state().service(lock, "1002"))["provisioning"] = {{"sibling_ready_available", true}, {"sibling_region", "eu-2"}};
  }
  DataOrFailure<> moved = wait(switchQueuedServiceRegion("1002"));
  ASSERT_TRUE(moved.isSuccess()) << moved.message().value_or("");
  const auto seen = server->requests();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2].route, "/v1/services/1002/switch-queued-region");
  EXPECT_EQ(seen[seen.size() - 2].header("Accept"), "application/json");
  EXPECT_EQ(seen.back().route, "/services/active") << "the services are read again after the move";
  {
    auto lock = lockState(state());
    EXPECT_EQ(state().service(lock, "1002")->value("region", std::string()), "eu-2");
  }
  DataOrFailure<> notQueued = wait(switchQueuedServiceRegion("1002"));
  EXPECT_EQ(notQueued.message(), std::optional<std::string>("This service is not waiting for a server"));

  MyAPI::accessToken.reset();
  const std::size_t before = server->requests().size();
  EXPECT_EQ(wait(switchQueuedServiceRegion("1002")).message(),
            std::optional<std::string>(MyAPI::tr("session_expired_sign_in_again")));
  EXPECT_EQ(server->requests().size(), before);
}

}  // namespace
}  // namespace korvel::app
