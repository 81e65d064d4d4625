// The services list and the service configuration over real TLS against the local backend:
// what the list request sends, free services and the services hook, every failure with its
// code, and a configuration that follows the service's present state.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/active_services/get_service_configuration.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;
using korvel::testing::backend::lockState;

constexpr const char* kRoute = "/services/active";

class ActiveServicesTlsTest : public testing::RefreshingTlsTest {
 protected:
  void TearDown() override {
    setActiveServicesHook(nullptr);
    RefreshingTlsTest::TearDown();
  }

  // Adds a free-tier service to the account's state.
  void addFreeService() {
    auto& state = server->serviceApi().state();
    auto lock = lockState(state);
    state.services(lock).push_back(
        json::Json{{"id", "free:nl"}, {"service_tier", "free"}, {"location", "Amsterdam, NL"},
                   {"configuration_summary", true}, {"protocols", json::Json::array()}});
  }

  korvel::testing::backend::ReceivedRequest lastRequest(const std::string& route) {
    std::optional<korvel::testing::backend::ReceivedRequest> found;
    for (const auto& r : server->requests()) {
      if (r.route == route) found = r;
    }
    EXPECT_TRUE(found.has_value()) << route;
    return found.value_or(korvel::testing::backend::ReceivedRequest{});
  }
};

TEST_F(ActiveServicesTlsTest, TheListAnnouncesTheFreeTierAndHandsItToTheHookOnlyWhenAskedFor) {
  addFreeService();
  std::vector<std::size_t> hooked;
  setActiveServicesHook([&hooked](const ActiveServiceList& list) { hooked.push_back(list.size()); });

  DataOrFailure<ActiveServiceList> all = wait(getActiveServices());
  ASSERT_TRUE(all.isSuccess()) << all.message().value_or("");
  EXPECT_EQ(all.data()->size(), 5u);
  const auto sent = lastRequest(kRoute);
  EXPECT_EQ(sent.queryValue("view"), "summary");
  EXPECT_EQ(sent.header("X-Free-VPN-Capabilities"), "1");
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + *MyAPI::accessToken);

  DataOrFailure<ActiveServiceList> paid = wait(getActiveServices({.includeFree = false}));
  ASSERT_TRUE(paid.isSuccess()) << paid.message().value_or("");
  EXPECT_EQ(paid.data()->size(), 4u) << "the free service is left out";
  for (const ActiveServicePtr& s : *paid.data()) EXPECT_FALSE(s->isFree()) << s->id();
  EXPECT_EQ(lastRequest(kRoute).header("X-Free-VPN-Capabilities"), "");

  EXPECT_EQ(hooked, std::vector<std::size_t>{5u}) << "only the free-inclusive list reaches the hook";
}

TEST_F(ActiveServicesTlsTest, EachFailureHasItsCode) {
  struct Case {
    const char* name;
    RouteFault fault;
    std::optional<std::string> body;  // a route of its own instead of the state's list
    const char* code;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"5xx without a body message", RouteFault{.status = 503, .refusalCode = "x", .refusalMessage = ""}, std::nullopt,
       "services_http_503", MyAPI::tr("server_temporarily_unavailable")},
      {"403", RouteFault{.status = 403}, std::nullopt, "services_http_403", "403: " + MyAPI::tr("unknown_error")},
      {"401 on the repeat too", RouteFault{.status = 401, .times = 2}, std::nullopt, "services_http_401", std::nullopt},
      {"a body without a list", RouteFault{}, R"({"status":"success","data":"x"})", "services_invalid_response",
       MyAPI::tr("services_invalid_response")},
      {"an error envelope at 200", RouteFault{}, R"({"status":"error","message":"nope"})", "services_invalid_response",
       MyAPI::tr("services_invalid_response")},
  };
  for (const Case& c : cases) {
    server->clearFaults();
    if (c.body) server->setRoute("GET", kRoute, *c.body);
    if (c.fault.status) server->setFault("GET", kRoute, c.fault);
    DataOrFailure<ActiveServiceList> r = wait(getActiveServices());
    EXPECT_FALSE(r.isSuccess()) << c.name;
    EXPECT_EQ(r.code(), std::optional<std::string>(c.code)) << c.name;
    if (c.message) {
      EXPECT_EQ(r.message(), c.message) << c.name;
    }
  }
  server->clearFaults();
}

TEST_F(ActiveServicesTlsTest, A401IsRefreshedOnceAndTheListRead) {
  server->setFault("GET", kRoute, RouteFault{.status = 401, .times = 1});
  DataOrFailure<ActiveServiceList> r = wait(getActiveServices());
  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  EXPECT_EQ(server->requestCount("GET", kRoute), 2u);
}

TEST_F(ActiveServicesTlsTest, ASignOutWhileTheAnswerIsOnItsWaySupersedesTheCall) {
  server->setFault("GET", kRoute, RouteFault{.delay = std::chrono::milliseconds(200)});
  std::vector<std::size_t> hooked;
  setActiveServicesHook([&hooked](const ActiveServiceList& list) { hooked.push_back(list.size()); });
  toolkit::async::Future<DataOrFailure<ActiveServiceList>> pending = getActiveServices().future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", kRoute) == 1; }));
  MyAPI::_clearTokensForAccountChange();
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().code(), std::optional<std::string>(kServicesAuth)) << "although the server answered 200";
  EXPECT_EQ(pending.value().message(), std::optional<std::string>(MyAPI::tr("unauthorized_please_try_again")));
  EXPECT_TRUE(hooked.empty()) << "nothing of a superseded answer reaches the hook";
}

TEST_F(ActiveServicesTlsTest, SignedOutTheListIsTheDevicesOwnAndStaysCurrentUntilASignIn) {
  MyAPI::_clearTokensForAccountChange();
  DataOrFailure<ActiveServiceList> r = wait(getActiveServices());
  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
  EXPECT_EQ(lastRequest(kRoute).header("Authorization"), "Bearer") << "no token to send (the blank is cut on the wire)";

  server->setFault("GET", kRoute, RouteFault{.delay = std::chrono::milliseconds(200)});
  toolkit::async::Future<DataOrFailure<ActiveServiceList>> pending = getActiveServices().future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", kRoute) == 2; }));
  MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-2"));
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().code(), std::optional<std::string>(kServicesAuth)) << "a sign-in supersedes it";
}

TEST_F(ActiveServicesTlsTest, TheConfigurationShowsTheServiceWhereItIsNow) {
  {
    auto& state = server->serviceApi().state();
    auto lock = lockState(state);
    json::Json* service = state.service(lock, "1001");
    ASSERT_NE(service, nullptr);
    (*service)["location"] = "Oslo, NO";
    (*service)["configuration_version"] = "v-moved";
  }
  DataOrFailure<ActiveServiceList> list = wait(getActiveServices());
  ASSERT_TRUE(list.isSuccess()) << list.message().value_or("");
  ActiveServicePtr summary;
  for (const ActiveServicePtr& s : *list.data()) {
    if (s->id() == "1001") summary = s;
  }
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->locationLabel(), "Oslo, NO");
  const std::string protocol = summary->serviceProtocols().at(0).identifier();
  DataOrFailure<ActiveServicePtr> full = wait(getServiceConfiguration(summary, protocol));
  ASSERT_TRUE(full.isSuccess()) << full.message().value_or("");
  EXPECT_EQ((*full.data())->locationLabel(), "Oslo, NO");
  EXPECT_EQ((*full.data())->configurationVersion(), std::optional<std::string>("v-moved"));
  EXPECT_EQ(lastRequest("/services/1001/configuration").queryValue("protocol"), protocol);
}

TEST_F(ActiveServicesTlsTest, AConfigurationOfAnIdThatMayNotStandInAPathIsNeverRequested) {
  const ActiveServicePtr odd = ActiveService::fromJson(
      json::Json{{"id", ".."}, {"configuration_summary", true}, {"configuration_version", "v1"},
                 {"protocols", json::Json::array({json::Json{{"id", "wireguard"}, {"artefact_kinds", {"peer1_conf"}}}})}});
  const std::size_t before = server->requests().size();
  DataOrFailure<ActiveServicePtr> r = wait(getServiceConfiguration(odd, "wireguard"));
  EXPECT_FALSE(r.isSuccess());
  EXPECT_EQ(r.message(), std::optional<std::string>("service_id is invalid"));
  EXPECT_EQ(server->requests().size(), before);
}

}  // namespace
}  // namespace korvel::app
