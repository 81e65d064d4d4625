// Cancelling, restoring and the renewal information of a service against the local HTTPS
// backend over real TLS: the cancel-reason body as sent, the deletion of an unpaid order,
// refusals through their own texts, and each way a restore or a renewal read can end.

#include <gtest/gtest.h>

#include <string>

#include "app/services/active_services/cancel_subscription_service.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/cancel/service_renewal_info.h"
#include "app/services/checkout/cancel/service_restore.h"
#include "testing/backend/service_api/billing/service_cancel_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::refusal;
using korvel::testing::backend::ServiceCancelRoutes;
using korvel::testing::backend::success;

class ServiceCancelTlsTest : public testing::SignedInTlsTest {
 protected:
  ServiceCancelRoutes& routes() { return server->serviceApi().module<ServiceCancelRoutes>(); }
  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }
};

TEST_F(ServiceCancelTlsTest, TheCancelReasonBodyIsSentTrimmedAndLeftOutWhenEmpty) {
  ASSERT_TRUE(wait(cancelSubscriptionService({.serviceId = 2201})).isSuccess());
  ASSERT_TRUE(wait(cancelSubscriptionService({.serviceId = 2202, .reason = "  price "})).isSuccess());
  ASSERT_TRUE(wait(cancelSubscriptionService({.serviceId = 2203, .comment = std::string(600, 'a')})).isSuccess());
  const json::Json bodies = routes().bodies("cancel");
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_TRUE(bodies[0].is_null()) << "neither reason nor comment: no body";
  EXPECT_EQ(bodies[1], (json::Json{{"reason", "price"}}));
  EXPECT_EQ(bodies[2], (json::Json{{"comment", std::string(500, 'a')}}));
}

TEST_F(ServiceCancelTlsTest, ACancelAnsweredWithoutAMessageSucceedsWithEmptyText) {
  routes().queueAnswer("cancel", BackendAnswer{200, json::Json{{"status", "success"}}});
  const DataOrFailure<std::string> done = wait(cancelSubscriptionService({.serviceId = 2201}));
  ASSERT_TRUE(done.isSuccess());
  EXPECT_EQ(done.data(), std::optional<std::string>(""));
}

TEST_F(ServiceCancelTlsTest, DeletingAnOrderTheGatewayIsStillChargingReadsTheSameForBothCodes) {
  for (const char* code : {"not_pending", "payment_in_progress"}) {
    routes().queueAnswer("delete-pending", refusal(409, code, "Backend words"));
    const DataOrFailure<std::string> refused = wait(cancelSubscriptionService({.serviceId = 2201, .pendingOrder = true}));
    EXPECT_EQ(refused.message(), MyAPI::tr("pending_order_delete_processing")) << code;
    EXPECT_EQ(refused.code(), std::optional<std::string>(code));
  }
  EXPECT_EQ(server->requestCount("POST", "/services/2201/delete-pending"), 2u);
  EXPECT_EQ(server->requestCount("POST", "/services/2201/cancel"), 0u);
  const DataOrFailure<std::string> deleted = wait(cancelSubscriptionService({.serviceId = 2201, .pendingOrder = true}));
  EXPECT_EQ(deleted.data(), std::optional<std::string>("The pending order was deleted"));
}

TEST_F(ServiceCancelTlsTest, AnUnknownRefusalCodeShowsTheBackendsMessage) {
  routes().queueAnswer("cancel", refusal(409, "other_reason", "Backend words"));
  EXPECT_EQ(wait(cancelSubscriptionService({.serviceId = 2201})).message(), std::optional<std::string>("Backend words"));
  routes().queueAnswer("cancel", refusal(409, "store_founder", "Backend words"));
  EXPECT_EQ(wait(cancelSubscriptionService({.serviceId = 2201})).message(), MyAPI::tr("recurring_store_founder_cancel"));
}

TEST_F(ServiceCancelTlsTest, RestoringWhileSignedOutFailsWithoutARequest) {
  MyAPI::accessToken.reset();
  const DataOrFailure<> restored = wait(restoreCanceledService({.serviceId = "2201"}));
  EXPECT_EQ(restored.message(), MyAPI::tr("session_expired_sign_in_again"));
  EXPECT_EQ(server->requestCount("POST", "/services/2201/restore"), 0u);
}

TEST_F(ServiceCancelTlsTest, ARestoreReadsEveryStatusAsAnAnswer) {
  EXPECT_TRUE(wait(restoreCanceledService({.serviceId = "2201", .accountScope = scope()})).isSuccess());
  routes().queueAnswer("restore", BackendAnswer{204, json::Json()});
  EXPECT_TRUE(wait(restoreCanceledService({.serviceId = "2201"})).isSuccess()) << "204 is a success";
  routes().queueAnswer("restore", BackendAnswer{409, json::Json{{"status", "error"}, {"message", "   "}}});
  EXPECT_EQ(wait(restoreCanceledService({.serviceId = "2201"})).message(), MyAPI::tr("unexpected_error"));
  routes().queueAnswer("restore", refusal(409, "restore_window_closed", "Too late to restore"));
  EXPECT_EQ(wait(restoreCanceledService({.serviceId = "2201"})).message(), std::optional<std::string>("Too late to restore"));
  const std::vector<korvel::testing::backend::ReceivedRequest> seen = server->requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().header("Accept"), "application/json");
}

TEST_F(ServiceCancelTlsTest, AnIdThatWouldChangeTheAddressIsRefusedBeforeAnyRequest) {
  const std::size_t before = server->requests().size();
  EXPECT_FALSE(wait(restoreCanceledService({.serviceId = "../account"})).isSuccess());
  EXPECT_FALSE(wait(getServiceRenewalInfo({.serviceId = "1/cancel"})).isSuccess());
  EXPECT_EQ(server->requests().size(), before);
}

TEST_F(ServiceCancelTlsTest, RenewalInfoIsReadFromAnEnvelopeOfSuccess) {
  routes().setRenewalInfo("2201", json::Json{{"service_id", "2201"}, {"term", 6}, {"paid_until", "2027-02-01"}});
  const DataOrFailure<ServiceRenewalInfo> info = wait(getServiceRenewalInfo({.serviceId = "2201", .accountScope = scope()}));
  ASSERT_TRUE(info.isSuccess()) << info.message().value_or("");
  EXPECT_EQ(info.data()->term, "6");
  EXPECT_EQ(info.data()->paidUntil, "2027-02-01");

  routes().queueAnswer("renewal-info", BackendAnswer{200, json::Json{{"status", "fail"}, {"message", "Not renewable"}}});
  EXPECT_EQ(wait(getServiceRenewalInfo({.serviceId = "2201"})).message(), std::optional<std::string>("Not renewable"));
  routes().queueAnswer("renewal-info", BackendAnswer{200, json::Json::array()});
  EXPECT_EQ(wait(getServiceRenewalInfo({.serviceId = "2201"})).message(), MyAPI::tr("unexpected_error"));
  routes().queueAnswer("renewal-info", BackendAnswer{404, json::Json{{"status", "error"}}});
  EXPECT_EQ(wait(getServiceRenewalInfo({.serviceId = "2201"})).message(), MyAPI::_getErrorMessage(404))
      << "an HTTP error without a message: its status's text";
}

TEST_F(ServiceCancelTlsTest, RenewalInfoForAnEmptyIdOrAChangedAccount) {
  EXPECT_EQ(wait(getServiceRenewalInfo({.serviceId = ""})).message(), std::optional<std::string>("service_id is required"));
  const DataOrFailure<ServiceRenewalInfo> changed = wait(getServiceRenewalInfo(
      {.serviceId = "2201", .accountScope = scope(), .isCurrent = [this] {
         return server->requestCount("GET", "/services/2201/renewal-info") == 0;
       }}));
  EXPECT_EQ(changed.message(), std::optional<std::string>("account_superseded"));
  EXPECT_EQ(changed.code(), std::optional<std::string>("account_superseded"));
}

}  // namespace
}  // namespace korvel::app
