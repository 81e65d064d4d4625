#pragma once

// ApprovalRoutes: login approval of the test backend. A signed-out device names an account
// by its e-mail address ("/login-approval/start"); the account's signed-in devices list the
// codes waiting for them ("/login-approval/pending") and decide them through the device-link
// routes. The started link asks for number matching when the start says "number_match".

#include <optional>

#include "testing/backend/core/backend_settings.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ApprovalRoutes final : public ServiceApiModule {
 public:
  explicit ApprovalRoutes(const BackendSettings& settings) : _settings(settings) {}
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

 private:
  BackendSettings _settings;
};

}  // namespace korvel::testing::backend
