// Over real TLS against the local test backend, the watch's retries on virtual time: the
// company API's policy of the company service, and the policy watch's check of a connected
// company tunnel against it: kept when it matches (also when only a retry got the answer),
// stopped with its reason told when the policy changed or could not be verified at all.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/business/business_request.h"
#include "app/features/business/corporate_tunnel_stop_notice.h"
#include "app/services/connection/draxo_tunnel/corporate_stop_listener.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;
using toolkit::async::Future;
using Reason = CorporatePolicyWatch::StopReason;

const std::string kPolicyRoute = "/business/v1/me/services/1004/policy";

class CompanyPolicyTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    scope.emplace(virt);
    controller.emplace();
    MyAPI::reset();
    ApiEndpoint::setContext(testing::backendEndpointContext(virt, *server, address));
    MyAPI::accessToken = "access-1";
    CorporateTunnelStopNotice::latest().setValue(std::nullopt);
    setCorporateStopListener(&CorporateTunnelStopNotice::show);
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    setCorporateStopListener(nullptr);
    MyAPI::_http().close(true);
    MyAPI::reset();
    ApiEndpoint::setContext({});
    controller.reset();
    scope.reset();
  }

  // Runs the loop, moving virtual time on only while no reply is on its way; the limit is
  // a safety bound in rounds, not a timing.
  template <class T>
  bool settle(const Future<T>& f) {
    for (int round = 0; round < 600; ++round) {
      if (f.isReady()) return true;
      if (!virt.pumpIo(30ms)) virt.advance(200ms);
    }
    return f.isReady();
  }
  Future<bool> watchImmediately(const ActiveServicePtr& company, int verifiedVersion) {
    return MyVPN::_watchCorporatePolicy(company, MyAPI::accountRevision().value(), verifiedVersion,
                                        MyVPN::state().intentRevision, MyVPN::state().activeProtocol, true);
  }

  // The company service of the fixtures, connected at intent 2 with a driver of its own.
  ActiveServicePtr connectedCompanyService() {
    const ActiveServicePtr company = ActiveService::fromJson(
        json::parse(R"({"id":"1004","access":"corporate","corporate_organization_id":"org-7001"})").value());
    MyVPN::state().intentRevision = 2;
    MyVPN::state().activeServiceId = company->id();
    MyVPN::state().activeProtocol = VPNProtocolFactory::createByType(VPNProtocolType::wireguard);
    return company;
  }

  time::VirtualClock clock;
  toolkit::async::VirtualExecutor virt{clock};
  std::optional<toolkit::async::Executor::Scope> scope;
  std::optional<testing::ScopedConnectionState> controller;
  bool active = false;
};

TEST_F(CompanyPolicyTlsTest, ThePolicyOfTheCompanyService) {
  const Future<json::Json> policy = businessRequest("/me/services/1004/policy").future();
  ASSERT_TRUE(settle(policy));
  ASSERT_FALSE(policy.hasError()) << toolkit::async::describe(policy.error());
  EXPECT_EQ(policy.value()["organization_id"], "org-7001");
  EXPECT_EQ(policy.value()["version"], 3);
}

TEST_F(CompanyPolicyTlsTest, AServerFailureIsARefusalWithItsStatus) {
  server->setFault("GET", kPolicyRoute, {.status = 503});
  const Future<json::Json> policy = businessRequest("/me/services/1004/policy").future();
  ASSERT_TRUE(settle(policy));
  ASSERT_TRUE(policy.hasError());
  try {
    std::rethrow_exception(policy.error());
  } catch (const BusinessRequestException& e) {
    EXPECT_EQ(e.status(), 503);
  } catch (...) {
    ADD_FAILURE() << toolkit::async::describe(policy.error());
  }
}

// The watch's immediate check: the verified version matches and the tunnel stays; two
// server failures in a row are asked again, and the answer of the last retry keeps it.
TEST_F(CompanyPolicyTlsTest, TheWatchKeepsAMatchingTunnelAlsoWhenARetryGotTheAnswer) {
  const ActiveServicePtr company = connectedCompanyService();
  const Future<bool> matched = watchImmediately(company, 3);
  ASSERT_TRUE(settle(matched));
  EXPECT_TRUE(matched.value());

  server->setFault("GET", kPolicyRoute, {.status = 503, .times = 2});
  server->clearRequests();
  const Future<bool> retried = watchImmediately(company, 3);
  ASSERT_TRUE(settle(retried));
  EXPECT_TRUE(retried.value());
  EXPECT_EQ(server->requestCount("GET", kPolicyRoute), 3u) << "the check and its two retries";
  EXPECT_EQ(MyVPN::state().activeServiceId, "1004");
  EXPECT_TRUE(MyVPN::_corporatePolicyWatch().watching());
  EXPECT_EQ(CorporateTunnelStopNotice::latest().value(), std::nullopt) << "nothing was stopped, nothing told";
}

// A policy of another version, and one that cannot be fetched through all the retries:
// the tunnel is stopped and the user is told which.
TEST_F(CompanyPolicyTlsTest, AChangedOrUnverifiablePolicyStopsTheTunnelAndSaysWhy) {
  struct Case {
    const char* name;
    int verifiedVersion;
    std::optional<int> failingStatus;
    Reason reason;
  };
  const Case cases[] = {
      {"the company moved to version 3", 2, std::nullopt, Reason::policyChanged},
      {"the server keeps failing", 3, 503, Reason::policyUnreachable},
  };
  for (const Case& c : cases) {
    controller->renew();
    CorporateTunnelStopNotice::latest().setValue(std::nullopt);
    server->clearFaults();
    if (c.failingStatus) server->setFault("GET", kPolicyRoute, {.status = *c.failingStatus});
    const ActiveServicePtr company = connectedCompanyService();
    const Future<bool> checked = watchImmediately(company, c.verifiedVersion);
    ASSERT_TRUE(settle(checked)) << c.name;
    EXPECT_FALSE(checked.value()) << c.name;
    EXPECT_EQ(CorporateTunnelStopNotice::latest().value(), std::optional<Reason>(c.reason)) << c.name;
  }
}

}  // namespace
}  // namespace korvel::app
