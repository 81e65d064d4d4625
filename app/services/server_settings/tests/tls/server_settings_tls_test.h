#pragma once

// ServerSettingsTlsTest: the signed-in local backend with the token refresh, for the server
// settings calls: reads back what the backend received.

#include <string>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "lib/json/reader.h"
#include "testing/backend/service_api/server_settings_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::testing {

class ServerSettingsTlsTest : public RefreshingTlsTest {
 protected:
  static inline const std::string kService = "1001";

  korvel::testing::backend::ReceivedRequest lastRequest() {
    const auto seen = server->requests();
    return seen.empty() ? korvel::testing::backend::ReceivedRequest{} : seen.back();
  }
  json::Json lastBody() {
    auto parsed = json::parse(lastRequest().body);
    return parsed ? parsed.value() : json::Json();
  }
  korvel::testing::backend::ServerSettingsRoutes& settingsRoutes() {
    return server->serviceApi().module<korvel::testing::backend::ServerSettingsRoutes>();
  }
};

}  // namespace korvel::app::testing
