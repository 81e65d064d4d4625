// The share load and shared capacity calls over real TLS against the local backend: what
// each sends, what it reads, and the one general text (and the "gone" code) of its failures.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/sharing/service_share_load.h"
#include "app/services/sharing/shared_capacity_calls.h"
#include "testing/backend/service_api/sharing_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;
using korvel::testing::backend::SharingRoutes;

class ShareCapacityTlsTest : public testing::RefreshingTlsTest {
 protected:
  korvel::testing::backend::ServiceApiState& world() { return server->serviceApi().state(); }

  std::string firstServiceId() {
    auto lock = korvel::testing::backend::lockState(world());
    const json::Json& id = world().services(lock).at(0).at("id");
    return id.is_string() ? id.get<std::string>() : id.dump();
  }
};

TEST_F(ShareCapacityTlsTest, TheShareLoadOfAService) {
  const std::string id = firstServiceId();
  DataOrFailure<ShareLoad> load = wait(getServiceShareLoad(id));
  ASSERT_TRUE(load.isSuccess()) << load.message().value_or("");
  EXPECT_EQ(load.data()->toJson()["service_id"], id);
  EXPECT_EQ(server->requests().back().header("Authorization"), "Bearer " + *MyAPI::accessToken);

  struct Refused {
    std::string id;
    std::string message;
  };
  server->clearRequests();
  for (const Refused& r : {Refused{"", "service_id is required"}, Refused{"../account", "service_id is invalid"},
                           Refused{"4?x=1", "service_id is invalid"}}) {
    EXPECT_EQ(wait(getServiceShareLoad(r.id)).message(), std::optional<std::string>(r.message)) << r.id;
  }
  EXPECT_TRUE(server->requests().empty()) << "refused ids send nothing";

  const std::string route = "/services/" + id + "/load";
  server->setRoute("GET", route, R"({"status":"error","data":{"guests":1}})");
  EXPECT_EQ(wait(getServiceShareLoad(id)).message(), std::optional<std::string>("unexpected_error"));
  server->setRoute("GET", route, R"({"status":"success","data":[1]})");
  EXPECT_EQ(wait(getServiceShareLoad(id)).message(), std::optional<std::string>("unexpected_error")) << "no record";
}

TEST_F(ShareCapacityTlsTest, AShareLoadAnswered401TwiceSendsTwoRequests) {
  const std::string route = "/services/" + firstServiceId() + "/load";
  server->setFault("GET", route, RouteFault{.status = 401, .times = 2});
  DataOrFailure<ShareLoad> load = wait(getServiceShareLoad(firstServiceId()));
  EXPECT_EQ(load.message(), std::optional<std::string>("unexpected_error"));
  EXPECT_EQ(server->requestCount("GET", route), 2u);
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
}

TEST_F(ShareCapacityTlsTest, TheCapacityOfAPrice) {
  SharingRoutes::setCapacity(world(), "p-12", {{"available_now", 5000}, {"max_available", 2}, {"can_grow", true},
                                               {"eta_minutes", "30"}});
  std::optional<SharedCapacity> capacity = wait(sharedCapacity({.pricingId = "p-12"}));
  ASSERT_TRUE(capacity.has_value());
  EXPECT_EQ(server->requests().back().queryValue("pricing_id"), "p-12");
  EXPECT_EQ(capacity->availableNow, 1000) << "clamped to the pool's size";
  EXPECT_EQ(capacity->maxAvailable, 1000) << "never below what is available now";
  EXPECT_TRUE(capacity->canGrow);
  EXPECT_EQ(capacity->etaMinutes, 30);

  server->setRoute("GET", "/shared-vpn/capacity", R"({"available_now":3})");
  EXPECT_EQ(wait(sharedCapacity({.pricingId = "p-12"})), std::nullopt) << "a bare record is no answer";
  server->setRoute("GET", "/shared-vpn/capacity", R"({"status":"error"})", 500);
  EXPECT_EQ(wait(sharedCapacity({.pricingId = "p-12"})), std::nullopt);

  bool current = false;
  server->clearRequests();
  EXPECT_EQ(wait(sharedCapacity({.pricingId = "p-12", .isCurrent = [&current] { return current; }})), std::nullopt);
  EXPECT_TRUE(server->requests().empty()) << "a superseded call sends nothing";
}

TEST_F(ShareCapacityTlsTest, ACapacityRequestIsPolledUntilItIsGoneAndCancelledOnce) {
  const std::int64_t id = SharingRoutes::addCapacityRequest(world(), {{"state", "preparing"}, {"available_now", 1}});
  DataOrFailure<SharedCapacityRequest> polled = wait(sharedCapacityRequest({.requestId = id}));
  ASSERT_TRUE(polled.isSuccess()) << polled.message().value_or("");
  EXPECT_EQ(polled.data()->id, id);
  EXPECT_EQ(polled.data()->state, "preparing");
  EXPECT_FALSE(polled.data()->ready);

  EXPECT_TRUE(wait(cancelSharedCapacityRequest({.requestId = id})));
  EXPECT_FALSE(wait(cancelSharedCapacityRequest({.requestId = id}))) << "404: no longer there";
  DataOrFailure<SharedCapacityRequest> gone = wait(sharedCapacityRequest({.requestId = id}));
  EXPECT_EQ(gone.message(), std::optional<std::string>("unexpected_error"));
  EXPECT_EQ(gone.code(), std::optional<std::string>("gone"));

  const std::string route = "/shared-vpn/capacity-requests/" + std::to_string(id);
  server->setFault("GET", route, RouteFault{.status = 500});
  DataOrFailure<SharedCapacityRequest> failed = wait(sharedCapacityRequest({.requestId = id}));
  EXPECT_EQ(failed.message(), std::optional<std::string>("unexpected_error"));
  EXPECT_EQ(failed.code(), std::nullopt);

  server->clearFaults();
  server->setFault("GET", route, RouteFault{.status = 401, .times = 1});
  server->clearRequests();
  EXPECT_FALSE(wait(sharedCapacityRequest({.requestId = id})).isSuccess());
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 0u) << "no refresh and no repeat";
  EXPECT_EQ(server->requestCount("GET", route), 1u);
}

}  // namespace
}  // namespace korvel::app
