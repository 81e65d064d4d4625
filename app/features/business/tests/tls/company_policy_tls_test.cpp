// Over real TLS against the local test backend: the company API's policy of the company
// service, and the policy watch's check of a connected company tunnel against it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/features/business/business_request.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/json/reader.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using toolkit::async::Future;

const std::string kPolicyRoute = "/business/v1/me/services/svc-1004/policy";

class CompanyPolicyTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MyAPI::reset();
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
    MyAPI::accessToken = "access-1";
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    MyAPI::_http().close(true);
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  // The company service of the fixtures, connected at intent 2 with a driver of its own.
  ActiveServicePtr connectedCompanyService() {
    const ActiveServicePtr company = ActiveService::fromJson(
        json::parse(R"({"id":"svc-1004","access":"corporate","corporate_organization_id":"org-7001"})").value());
    MyVPN::state().intentRevision = 2;
    MyVPN::state().activeServiceId = company->id();
    MyVPN::state().activeProtocol = VPNProtocolFactory::createByType(VPNProtocolType::wireguard);
    return company;
  }

  toolkit::async::Executor::Scope scope{executor};
  testing::ScopedConnectionState controller;
  bool active = false;
};

TEST_F(CompanyPolicyTlsTest, ThePolicyOfTheCompanyService) {
  const Future<json::Json> policy = businessRequest("/me/services/svc-1004/policy").future();
  ASSERT_TRUE(pump(policy));
  ASSERT_FALSE(policy.hasError()) << toolkit::async::describe(policy.error());
  EXPECT_EQ(policy.value()["organization_id"], "org-7001");
  EXPECT_EQ(policy.value()["version"], 3);
}

TEST_F(CompanyPolicyTlsTest, AServerFailureIsARefusalWithItsStatus) {
  server->setFault("GET", kPolicyRoute, {.status = 503});
  const Future<json::Json> policy = businessRequest("/me/services/svc-1004/policy").future();
  ASSERT_TRUE(pump(policy));
  ASSERT_TRUE(policy.hasError());
  try {
    std::rethrow_exception(policy.error());
  } catch (const BusinessRequestException& e) {
    EXPECT_EQ(e.status(), 503);
  } catch (...) {
    ADD_FAILURE() << toolkit::async::describe(policy.error());
  }
}

// The watch's immediate check: the verified version matches and the tunnel stays; a server
// failure is no answer, and the tunnel stays too.
TEST_F(CompanyPolicyTlsTest, TheWatchKeepsAMatchingTunnelAndOneWhosePolicyCheckGotNoAnswer) {
  const ActiveServicePtr company = connectedCompanyService();
  const Future<bool> matched = MyVPN::_watchCorporatePolicy(
      company, MyAPI::accountRevision().value(), 3, MyVPN::state().intentRevision, MyVPN::state().activeProtocol, true);
  ASSERT_TRUE(pump(matched));
  EXPECT_TRUE(matched.value());

  server->setFault("GET", kPolicyRoute, {.status = 503});
  const Future<bool> unanswered = MyVPN::_watchCorporatePolicy(
      company, MyAPI::accountRevision().value(), 3, MyVPN::state().intentRevision, MyVPN::state().activeProtocol, true);
  ASSERT_TRUE(pump(unanswered));
  EXPECT_TRUE(unanswered.value());
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1004");
  EXPECT_TRUE(MyVPN::_corporatePolicyWatch().watching());
}

}  // namespace
}  // namespace korvel::app
