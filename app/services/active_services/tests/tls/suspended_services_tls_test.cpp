// The suspended-services list and the cancel call over real TLS against the local test
// backend: the fixture's list read leniently, a refused or malformed answer giving none,
// a cancel answered with its message, a refused one with the backend's message and code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/active_services/cancel_subscription_service.h"
#include "app/services/active_services/get_suspended_services.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"

namespace korvel::app {
namespace {

class SuspendedServicesTlsTest : public testing::SignedInTlsTest {};

TEST_F(SuspendedServicesTlsTest, TheBackendsListReadsWithItsRestoringAndFreeServices) {
  auto answer = getSuspendedServices().future();
  ASSERT_TRUE(pump(answer));
  const std::optional<std::vector<SuspendedService>> list = answer.value();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].id(), "1101");
  EXPECT_TRUE((*list)[0].restoreUntil().has_value());
  EXPECT_TRUE((*list)[0].canDelete());
  EXPECT_TRUE((*list)[1].restoring());
  EXPECT_FALSE((*list)[1].canDelete()) << "a service being restored cannot be deleted";
  EXPECT_EQ((*list)[2].normalizedTier(), "free");
  EXPECT_EQ(server->requestCount("GET", "/services/suspended"), 1u);
}

TEST_F(SuspendedServicesTlsTest, ARefusedOrMalformedAnswerGivesNoList) {
  for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{{500, R"({"status":"error"})"},
                                                                             {200, R"({"status":"success","data":{}})"},
                                                                             {200, R"({"status":"fail","data":[]})"}}) {
    server->setRoute("GET", "/services/suspended", body, status);
    auto answer = getSuspendedServices().future();
    ASSERT_TRUE(pump(answer));
    EXPECT_FALSE(answer.value().has_value()) << status << " " << body;
  }
  server->setRoute("GET", "/services/suspended", R"({"status":"success","data":[]})");
  auto empty = getSuspendedServices().future();
  ASSERT_TRUE(pump(empty));
  ASSERT_TRUE(empty.value().has_value());
  EXPECT_TRUE(empty.value()->empty());
}

TEST_F(SuspendedServicesTlsTest, ACallThatIsNoLongerCurrentGivesNoList) {
  auto answer = getSuspendedServices({.isCurrent = [] { return false; }}).future();
  ASSERT_TRUE(pump(answer));
  EXPECT_FALSE(answer.value().has_value());
  EXPECT_EQ(server->requestCount("GET", "/services/suspended"), 0u);
}

TEST_F(SuspendedServicesTlsTest, ACancelAnswersWithTheBackendsMessage) {
  auto done = cancelSubscriptionService({.serviceId = 1101}).future();
  ASSERT_TRUE(pump(done));
  ASSERT_TRUE(done.value().isSuccess());
  EXPECT_EQ(done.value().data(), std::optional<std::string>("The service was cancelled"));
  EXPECT_EQ(server->requestCount("POST", "/services/1101/cancel"), 1u);

  server->setRoute("POST", "/services/1102/cancel", R"({"status":"error","message":"Restoring","error_code":"busy"})",
                   409);
  auto refused = cancelSubscriptionService({.serviceId = 1102}).future();
  ASSERT_TRUE(pump(refused));
  EXPECT_FALSE(refused.value().isSuccess());
  EXPECT_EQ(refused.value().message(), std::optional<std::string>("Restoring"));
  EXPECT_EQ(refused.value().code(), std::optional<std::string>("busy"));
}

}  // namespace
}  // namespace korvel::app
