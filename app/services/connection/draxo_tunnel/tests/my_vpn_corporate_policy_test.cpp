// The company policy watch of a connected company service, against the company API on the
// fake HTTP adapter: a matching policy keeps the tunnel, a changed one or a refusal stops it
// at the next check, a check without an answer keeps it and asks again a minute later.

#include <gtest/gtest.h>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/draxo_tunnel/corporate_stop_listener.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;

constexpr const char* kOperation = "0123456789abcdef0123456789abcdef";
const std::string kPolicyUrl = "https://api.korvelvpn.test/api/business/v1/me/services/c1/policy";

http::FakeReply policy(const char* organization, int version) {
  return http::FakeReply::json(200, Json{{"organization_id", organization}, {"version", version}});
}

// The company service "c1" of organisation "org-1", connected through Draxo at intent 4
// after verifying policy version 3.
class CorporatePolicyTest : public testing::ControllerTest {
 protected:
  CorporatePolicyTest() {
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    signIn("owner-a");
    MyVPN::state().intentRevision = 4;
    liveTunnel();
    setCorporateStopListener([this](CorporatePolicyWatch::StopReason reason) { told = reason; });
  }
  // A new Draxo operation of "c1" that the controller owns, with the receipt of its start.
  void liveTunnel() {
    operation = std::string(kOperation).replace(0, 2, std::to_string(10 + tunnels++));
    stageDraxoOperation(operation);
    MyVPN::state().activeProtocol = driver;
    MyVPN::state().activeServiceId = "c1";
    MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
        driver, PhysicalReceipt{testing::captureScopeForTest(), MyVPN::state().intentRevision, stopOf(operation)});
  }
  ~CorporatePolicyTest() override {
    MyVPN::_corporatePolicyWatch().cancel();
    setCorporateStopListener(nullptr);
    ApiEndpoint::setContext({});
  }

  toolkit::async::Future<bool> watch(bool immediately = false) {
    return MyVPN::_watchCorporatePolicy(company, MyAPI::accountRevision().value(), 3, MyVPN::state().intentRevision,
                                        driver, immediately);
  }
  std::size_t checks() const { return fake->requestCount("GET", kPolicyUrl); }
  bool tunnelStopped() const {
    const auto stop = runner.draxo.lastCall("disconnect");
    return stop && stop->text("operation_id") == operation;
  }

  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  std::string operation;
  int tunnels = 0;
  std::optional<CorporatePolicyWatch::StopReason> told;  // the last stop the watch told
  std::shared_ptr<DraxoVPNProtocol> driver = std::make_shared<DraxoVPNProtocol>();
  ActiveServicePtr company = service(R"({"id":"c1","access":"corporate","corporate_organization_id":"org-1"})");
};

TEST_F(CorporatePolicyTest, AMatchingPolicyKeepsTheTunnelAndAHigherVersionStopsItAtTheNextCheck) {
  fake->once("GET", kPolicyUrl, policy("org-1", 3));
  fake->once("GET", kPolicyUrl, policy("org-1", 4));
  EXPECT_TRUE(await(watch()));
  ASSERT_TRUE(MyVPN::state().companyPolicy._corporatePolicyTarget);
  EXPECT_EQ(MyVPN::state().companyPolicy._corporatePolicyTarget->policyVersion, 3);
  executor.advance(60s);
  EXPECT_EQ(checks(), 1u);
  EXPECT_FALSE(tunnelStopped());
  EXPECT_EQ(MyVPN::state().activeServiceId, "c1");
  executor.advance(60s);
  executor.runUntilIdle();
  EXPECT_EQ(checks(), 2u);
  EXPECT_TRUE(tunnelStopped()) << "the tunnel is stopped by its own operation";
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  executor.advance(5min);
  EXPECT_EQ(checks(), 2u) << "the watch ended with the stop";
}

// A check that gets no answer (the network, a time-out, a server failure) is asked again
// within its bound and the answer decides: a matching one keeps the tunnel; when none of
// the attempts is answered the tunnel is stopped, and the user is told why. A refusal of
// the company API (4xx) or another organisation stops it at once.
TEST_F(CorporatePolicyTest, NoAnswerIsAskedAgainARefusalOrNoAnswerAtAllStopsIt) {
  struct Case {
    const char* name;
    http::FakeReply reply;
    bool stops;
  };
  const Case cases[] = {
      {"a connection failure", http::FakeReply::failure(http::FailureKind::connectionError, http::FailureCause::socket),
       false},
      {"a time-out", http::FakeReply::failure(http::FailureKind::receiveTimeout), false},
      {"a server failure", http::FakeReply::json(503, Json{{"detail", "maintenance"}}), false},
      {"a gateway failure", http::FakeReply::json(502, Json::object()), false},
      {"a refusal", http::FakeReply::json(403, Json{{"detail", "Not a member"}}), true},
      {"no such policy", http::FakeReply::json(404, Json::object()), true},
      {"another organisation", policy("org-2", 3), true},
      {"no version", http::FakeReply::json(200, Json{{"organization_id", "org-1"}}), true},
  };
  for (const Case& c : cases) {
    fake->clearRequests();
    runner.draxo.clearCalls();
    told = std::nullopt;
    fake->once("GET", kPolicyUrl, c.reply);
    if (!c.stops) fake->once("GET", kPolicyUrl, policy("org-1", 3));  // the retry is answered
    EXPECT_EQ(await(watch(/*immediately=*/true)), !c.stops) << c.name;
    EXPECT_EQ(tunnelStopped(), c.stops) << c.name;
    if (c.stops) {
      EXPECT_EQ(told,
                std::optional<CorporatePolicyWatch::StopReason>(CorporatePolicyWatch::StopReason::policyChanged))
          << c.name;
      liveTunnel();  // for the next case
      continue;
    }
    EXPECT_EQ(checks(), 2u) << c.name << ": asked again after 5 s";
    EXPECT_EQ(MyVPN::state().activeServiceId, "c1") << c.name;
    EXPECT_EQ(told, std::nullopt) << c.name;

    // No answer to any attempt: the policy cannot be verified and the tunnel stops.
    for (int attempt = 0; attempt < 3; ++attempt) fake->once("GET", kPolicyUrl, c.reply);
    EXPECT_FALSE(await(watch(/*immediately=*/true))) << c.name;
    EXPECT_EQ(checks(), 5u) << c.name << ": the check and its two retries";
    EXPECT_TRUE(tunnelStopped()) << c.name;
    EXPECT_EQ(told,
              std::optional<CorporatePolicyWatch::StopReason>(CorporatePolicyWatch::StopReason::policyUnreachable))
        << c.name;
    liveTunnel();
  }
}

TEST_F(CorporatePolicyTest, AWatchWhoseConnectionMovedOnEndsWithoutAskingOrStopping) {
  fake->on("GET", kPolicyUrl, policy("org-2", 9));
  EXPECT_TRUE(await(watch()));
  ++MyVPN::state().intentRevision;  // a newer connect
  executor.advance(3min);
  EXPECT_EQ(checks(), 0u);
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
}

TEST_F(CorporatePolicyTest, AReplyThatArrivesAfterAnAccountChangeStopsNothing) {
  fake->on("GET", kPolicyUrl, policy("org-2", 9).after(5s));
  auto checked = watch(/*immediately=*/true);
  executor.advance(1s);
  signIn("owner-b");
  EXPECT_FALSE(await(checked));
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
}

TEST_F(CorporatePolicyTest, APersonalServiceIsNotWatched) {
  EXPECT_TRUE(await(watch()));
  EXPECT_TRUE(await(MyVPN::_watchCorporatePolicy(service(R"({"id":"c1"})"), MyAPI::accountRevision().value(), 3,
                                                 MyVPN::state().intentRevision, driver)));
  EXPECT_FALSE(MyVPN::state().companyPolicy._corporatePolicyTarget);
  EXPECT_FALSE(MyVPN::_corporatePolicyWatch().watching()) << "the company watch was cancelled";
  executor.advance(2min);
  EXPECT_EQ(checks(), 0u);
}

}  // namespace
}  // namespace korvel::app
