#include "app/services/draxo/failure/draxo_customer_message.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/draxo/failure/draxo_failure_types.h"
#include "app/services/draxo/failure/draxo_refusal.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {
namespace {

toolkit::http::HttpException answered(int status, std::string body, bool asJson) {
  toolkit::http::Response response;
  response.request = std::make_shared<toolkit::http::RequestOptions>();
  response.statusCode = status;
  response.body = body;
  response.decodedAsJson = asJson;
  response.data = asJson ? json::Json::parse(body) : json::Json(body);
  return toolkit::http::HttpException::badStatus(std::move(response));
}

TEST(DraxoRefusalTest, BackendRefusalsByStatusAndMessage) {
  struct Case {
    std::exception_ptr error;
    std::optional<DraxoRefusal> refusal;
    const char* name;
  };
  const std::vector<Case> cases = {
      {std::make_exception_ptr(answered(403, R"({"message":" Device revoked "})", false)), DraxoRefusal::deviceRevoked,
       "text body, blanks around"},
      {std::make_exception_ptr(answered(403, R"({"message":"Device key is revoked or unavailable"})", true)),
       DraxoRefusal::deviceRevoked, "json body"},
      {std::make_exception_ptr(answered(409, R"({"message":"Device revoked"})", true)), std::nullopt, "wrong status"},
      {std::make_exception_ptr(answered(403, R"({"message":"Device authorization expired"})", true)),
       DraxoRefusal::authorizationExpired, "expired"},
      {std::make_exception_ptr(answered(409, R"({"message":"DRAXO node is not ready"})", true)),
       DraxoRefusal::nodeNotReady, "node"},
      {std::make_exception_ptr(answered(409, R"({"message":"Service is not active"})", true)),
       DraxoRefusal::serviceInactive, "inactive"},
      {std::make_exception_ptr(answered(403, "Device revoked", false)), std::nullopt, "not json"},
      {std::make_exception_ptr(answered(403, R"({"message":7})", true)), std::nullopt, "message not a text"},
      {std::make_exception_ptr(SessionRefreshFailed(RefreshOutcome::unreachable)), DraxoRefusal::sessionUnreachable,
       "refresh unreachable"},
      {std::make_exception_ptr(SessionRefreshFailed(RefreshOutcome::sessionEnded)), DraxoRefusal::sessionEnded,
       "refresh ended"},
      {std::make_exception_ptr(SessionRefreshFailed(RefreshOutcome::failed)), std::nullopt, "refresh failed"},
      {std::make_exception_ptr(std::runtime_error("Device revoked")), std::nullopt, "other error"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusalOf(c.error), c.refusal) << c.name;
}

TEST(DraxoCustomerMessageTest, KeysForFailureTexts) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"DRAXO_CLOCK_SKEW: draxo: expired profile (clock_skew=-45m)", "draxo_clock_skew"},
      {"DRAXO profile or identity rejected (clock_skew=40m)", "draxo_clock_skew"},
      {"draxo: profile rejected: not yet valid, check the system clock", "draxo_clock_skew"},
      {"draxo: profile rejected: bad signature", "draxo_start_server_refused"},
      {"CORPORATE_DEVICE_REVOKED: by admin", "corporate_device_revoked"},
      {"x DRAXO_DEVICE_KEY_UNAVAILABLE y", "autofix_body_device_key"},
      {"DRAXO: Create Wintun Adapter: waiting for the device installation mutex", "windows_adapter_busy"},
      {"Access: VPN is not assigned to this employee", "corporate_device_revoked"},
      {"This protocol is disabled by company policy (draxo)", "business_error_generic"},
      {"DRAXO_SESSION_ENDED: refresh refused", "session_expired_sign_in_again"},
      {"DRAXO_NODE_NOT_READY: DRAXO enrollment failed: server refused it (HTTP 409)", "draxo_node_not_ready"},
      {"DRAXO_NATIVE_UNAVAILABLE: DRAXO native runtime unavailable", "draxo_native_unavailable"},
      {"DRAXO_START_TIMEOUT: native bridge returned false after 25000 ms", "draxo_start_timeout"},
      {"DRAXO_START_DECLINED: platform error X", "draxo_start_declined"},
      {"DRAXO_START_TIMEOUT", std::nullopt},
      {"DRAXO_SESSION_ENDED", std::nullopt},
      {"draxo: dial failed", std::nullopt},
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(DraxoCustomerMessage::keyFor(text), key) << text;
}

TEST(DraxoCustomerMessageTest, SharedAndFreeServicesGetDraxoOnlyTexts) {
  const auto plain = ActiveService::fromJson({{"id", "123"}});
  const auto shared = ActiveService::fromJson({{"id", "124"}, {"tier", "shared"}});
  const auto free = ActiveService::fromJson({{"id", "free:saved"}});
  ASSERT_TRUE(plain && shared && free);
  struct Case {
    std::string key;
    std::string plain, shared, free;
  };
  const std::vector<Case> cases = {
      {"draxo_start_timeout", "draxo_start_timeout", "draxo_start_timeout_shared", "draxo_start_timeout_free"},
      {"draxo_start_declined", "draxo_start_declined", "draxo_start_declined_draxo_only",
       "draxo_start_declined_draxo_only"},
      {"draxo_node_not_ready", "draxo_node_not_ready", "draxo_node_not_ready_draxo_only",
       "draxo_node_not_ready_draxo_only"},
      {"draxo_native_unavailable", "draxo_native_unavailable", "draxo_native_unavailable_draxo_only",
       "draxo_native_unavailable_draxo_only"},
      {"draxo_clock_skew", "draxo_clock_skew", "draxo_clock_skew", "draxo_clock_skew"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DraxoCustomerMessage::forService(c.key, *plain), c.plain);
    EXPECT_EQ(DraxoCustomerMessage::forService(c.key, *shared), c.shared);
    EXPECT_EQ(DraxoCustomerMessage::forService(c.key, *free), c.free);
  }
}

}  // namespace
}  // namespace korvel::app
