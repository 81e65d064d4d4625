// The server operations and the change of IP against the local HTTPS backend over real
// TLS: what each request carries, what the backend keeps (a restart running, a new address,
// a reinstall mark), and every refusal read into its outcome or text.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/server_ops/change_service_ip.h"
#include "app/services/server_ops/server_operations.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/change_ip_routes.h"
#include "testing/backend/service_api/server_ops_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::ChangeIpRoutes;
using korvel::testing::backend::RouteFault;
using korvel::testing::backend::ServerOpsRoutes;
using korvel::testing::backend::lockState;
using O = RestartStartOutcome;

const std::string kService = "1001";
const std::string kRestart = "/services/1001/restart";
const std::string kChangeIp = "/services/1001/change-ip";

class ServerOpsTlsTest : public testing::RefreshingTlsTest {
 protected:
  korvel::testing::backend::ServiceApiState& state() { return server->serviceApi().state(); }

  std::string addressOf(const std::string& id) {
    auto lock = lockState(state());
    const json::Json* service = state().service(lock, id);
    return service ? service->value("ipv4", std::string()) : std::string();
  }

  korvel::testing::backend::ReceivedRequest last(const std::string& method, const std::string& route) {
    for (const auto& r : server->requests()) {
      if (r.method == method && r.route == route) return r;
    }
    ADD_FAILURE() << "no " << method << " " << route;
    return {};
  }
};

TEST_F(ServerOpsTlsTest, ARestartRunsUntilTheBackendEndsItAndItsStatusIsRead) {
  RestartStartResult started = wait(restartService(kService));
  EXPECT_EQ(started, RestartStartResult::of(O::accepted));
  const auto sent = last("POST", kRestart);
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + *MyAPI::accessToken);
  EXPECT_EQ(sent.body, "");

  EXPECT_EQ(wait(restartService(kService)), RestartStartResult::of(O::alreadyRunning)) << "the backend keeps it running";
  std::optional<RestartStatus> running = wait(getRestartStatus(kService));
  ASSERT_TRUE(running);
  EXPECT_TRUE(running->isInProgress());

  ServerOpsRoutes::finishRestart(state(), kService, false);
  std::optional<RestartStatus> ended = wait(getRestartStatus(kService));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->state, "failed");
  EXPECT_EQ(ended->errorCode, "vpn_restart_failed");
  EXPECT_EQ(wait(restartService(kService)), RestartStartResult::of(O::accepted)) << "a new restart may start";
}

TEST_F(ServerOpsTlsTest, RestartRefusalsBecomeOutcomes) {
  struct Case {
    const char* name;
    RouteFault fault;
    RestartStartResult result;
  };
  const std::vector<Case> cases = {
      {"another operation", {.status = 409, .refusalCode = "vpn_operation_in_progress"}, RestartStartResult::of(O::otherOperation)},
      {"not active", {.status = 409, .refusalCode = "service_not_active"}, RestartStartResult::of(O::notReady)},
      {"too soon by the header", {.status = 429, .headers = {{"Retry-After", "30"}}}, {O::tooSoon, 30}},
      {"failed", {.status = 500, .refusalCode = "vpn_restart_failed"}, RestartStartResult::of(O::restartFailed)},
      {"a 401 on the repeat too", {.status = 401, .times = 2}, RestartStartResult::of(O::unavailable)},
  };
  for (const Case& c : cases) {
    ServerOpsRoutes::finishRestart(state(), kService, true);
    server->clearRequests();
    server->setFault("POST", kRestart, c.fault);
    EXPECT_EQ(wait(restartService(kService)), c.result) << c.name;
    server->clearFaults();
    EXPECT_LE(server->requestCount("POST", "/refresh-token"), 1u) << c.name << ": one refresh at most";
  }

  // A 401 on the status read: one refresh, one repeat.
  ServerOpsRoutes::finishRestart(state(), kService, true);
  ASSERT_EQ(wait(restartService(kService)), RestartStartResult::of(O::accepted));
  server->clearRequests();
  server->setFault("GET", kRestart, {.status = 401, .times = 1});
  std::optional<RestartStatus> status = wait(getRestartStatus(kService));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->isInProgress());
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  EXPECT_EQ(server->requestCount("GET", kRestart), 2u);
}

TEST_F(ServerOpsTlsTest, ARestartWithoutAnAnswerIsUnreachableAndTraced) {
  log::ScopedLogCapture logs;
  server->setFault("POST", kRestart, RouteFault{.dropConnection = true});
  EXPECT_EQ(wait(restartService(kService)), RestartStartResult::of(O::unreachable));
  EXPECT_TRUE(logs.containsFragment("restart POST got no answer: ")) << ::testing::PrintToString(logs.formatted());
}

TEST_F(ServerOpsTlsTest, RestartIdsAreEncodedAndEmptyOnesSendNothing) {
  EXPECT_EQ(wait(restartService("")), RestartStartResult::of(O::unavailable));
  EXPECT_EQ(wait(getRestartStatus("")), std::nullopt);
  EXPECT_TRUE(server->requests().empty());
  EXPECT_EQ(wait(restartService("a b")), RestartStartResult::of(O::unavailable)) << "no such service";
  ASSERT_FALSE(server->requests().empty());
  EXPECT_EQ(server->requests().back().route, "/services/a b/restart") << "one segment, decoded by the backend";
}

TEST_F(ServerOpsTlsTest, RedeployIsCountedAndRefusedWhileARestartRuns) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  auto alive = [] { return true; };
  DataOrFailure<> done = wait(redeployService({.accountScope = scope, .isCurrent = alive, .serviceId = kService}));
  EXPECT_TRUE(done.isSuccess()) << done.message().value_or("");
  EXPECT_EQ(ServerOpsRoutes::redeploys(state(), kService), 1);
  EXPECT_EQ(last("POST", "/services/1001/redeploy").header("Content-Type"), "application/json");

  ASSERT_EQ(wait(restartService(kService)), RestartStartResult::of(O::accepted));
  DataOrFailure<> refused = wait(redeployService({.accountScope = scope, .isCurrent = alive, .serviceId = kService}));
  EXPECT_EQ(refused.message(), MyAPI::tr("restart_vpn_running_other_action")) << "not the body's message";
  EXPECT_EQ(ServerOpsRoutes::redeploys(state(), kService), 1);

  DataOrFailure<> strict = wait(redeployService({.accountScope = scope, .isCurrent = {}, .serviceId = kService}));
  EXPECT_EQ(strict.code(), std::optional<std::string>("account_superseded")) << "no test is no current caller";
  EXPECT_EQ(wait(redeployService({.accountScope = scope, .isCurrent = alive, .serviceId = ""})).message(),
            std::optional<std::string>("service_id is required"));
}

TEST_F(ServerOpsTlsTest, AReinstallMarksTheServiceWithTheTrimmedId) {
  DataOrFailure<> done = wait(reinstallService(" 1002 "));
  ASSERT_TRUE(done.isSuccess()) << done.message().value_or("");
  const auto sent = last("POST", "/services/reinstall");
  EXPECT_EQ(json::parse(sent.body).value(), (json::Json{{"service_id", "1002"}}));
  EXPECT_EQ(sent.header("X-Korvel-Capabilities"), "draxo_extra_port");
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + *MyAPI::accessToken);
  {
    auto lock = lockState(state());
    EXPECT_EQ(state().service(lock, "1002")->value("reinstall_requested", false), true);
  }
  DataOrFailure<> blank = wait(reinstallService("   "));
  EXPECT_EQ(blank.message(), std::optional<std::string>("service_id is required")) << "the backend's refusal";
  const std::size_t before = server->requests().size();
  EXPECT_EQ(wait(reinstallService("")).message(), std::optional<std::string>("service_id is required"));
  EXPECT_EQ(server->requests().size(), before) << "an empty id sends nothing";
}

TEST_F(ServerOpsTlsTest, AChangedIpIsTheServicesNewAddressUntilTheCooldownEnds) {
  const std::string before = addressOf(kService);
  ChangeIpResult changed = wait(changeServiceIp(kService));
  EXPECT_EQ(changed, ChangeIpResult::succeeded());
  const auto sent = last("POST", kChangeIp);
  EXPECT_EQ(sent.body, "");
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + *MyAPI::accessToken);
  const std::string after = addressOf(kService);
  EXPECT_NE(after, before);

  DataOrFailure<ActiveServiceList> services = wait(getActiveServices({}));
  ASSERT_TRUE(services.isSuccess()) << services.message().value_or("");
  bool seen = false;
  for (const ActiveServicePtr& s : *services.data()) seen = seen || (s->id() == kService && s->ipv4() == after);
  EXPECT_TRUE(seen) << "the next services call shows the new address";

  ChangeIpResult again = wait(changeServiceIp(kService));
  EXPECT_TRUE(again.cooldown);
  EXPECT_FALSE(again.success);
  ASSERT_TRUE(again.retryAfterSeconds);
  EXPECT_GT(*again.retryAfterSeconds, 0);
  EXPECT_LE(*again.retryAfterSeconds, ChangeIpRoutes::kDefaultCooldown.count());
  EXPECT_EQ(again.message, std::nullopt);
  EXPECT_EQ(addressOf(kService), after) << "a refused change keeps the address";
}

TEST_F(ServerOpsTlsTest, ChangeIpRefusalsAreReadIntoTheirResults) {
  server->serviceApi().module<ChangeIpRoutes>().setCooldown(std::chrono::seconds(0));
  struct Case {
    const char* name;
    std::optional<RouteFault> fault;
    std::optional<std::pair<int, std::string>> route;  // status, body
    ChangeIpResult result;
  };
  const std::vector<Case> cases = {
      {"too soon, the wait only in the header",
       RouteFault{.status = 429, .refusalCode = "change_ip_too_soon", .headers = {{"Retry-After", "30"}}}, std::nullopt,
       ChangeIpResult::tooSoon(30)},
      {"too soon, a header of 0", RouteFault{.status = 429, .refusalCode = "change_ip_too_soon", .headers = {{"Retry-After", "0"}}},
       std::nullopt, ChangeIpResult::tooSoon(std::nullopt)},
      {"a restart runs", RouteFault{.status = 409, .refusalCode = "vpn_restart_in_progress"}, std::nullopt,
       ChangeIpResult::failure(MyAPI::tr("restart_vpn_running_other_action"))},
      {"a 500 with a message", RouteFault{.status = 500}, std::nullopt, ChangeIpResult::failure("Test backend fault 500")},
      {"a 401 that the refresh cures", RouteFault{.status = 401, .times = 1}, std::nullopt, ChangeIpResult::succeeded()},
      // Static answers last: once set, a route keeps its answer.
      {"a 202 with an empty map", std::nullopt, std::pair<int, std::string>{202, "{}"},
       ChangeIpResult::failure("Unexpected response")},
      {"a 202 with a message", std::nullopt, std::pair<int, std::string>{202, R"({"message":"Queued"})"},
       ChangeIpResult::failure("Queued")},
      {"too soon, the wait as text in the body", std::nullopt,
       std::pair<int, std::string>{429, R"({"error_code":"change_ip_too_soon","retry_after_seconds":"120"})"},
       ChangeIpResult::tooSoon(120)},
  };
  for (const Case& c : cases) {
    if (c.fault) server->setFault("POST", kChangeIp, *c.fault);
    if (c.route) server->setRoute("POST", kChangeIp, c.route->second, c.route->first);
    EXPECT_EQ(wait(changeServiceIp(kService)), c.result) << c.name;
    server->clearFaults();
  }
  EXPECT_EQ(wait(changeServiceIp("../account")).message, std::optional<std::string>(invalidIdMessage("service_id")));
}

}  // namespace
}  // namespace korvel::app
