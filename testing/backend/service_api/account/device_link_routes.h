#pragma once

// DeviceLinkRoutes: device links of the test backend. "/device-link/start" opens a link for a
// signed-out device (QR sign-in); "/device-link/poll" answers its status to the device that
// knows its secret, with the tokens of a new session once it was approved;
// "/device-link/info" and "/device-link/approve" let a signed-in device read and decide a
// link (of either kind) by its code, with number matching where the link asks for it.

#include <optional>

#include "testing/backend/core/backend_settings.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class DeviceLinkRoutes final : public ServiceApiModule {
 public:
  explicit DeviceLinkRoutes(const BackendSettings& settings) : _settings(settings) {}
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

 private:
  BackendSettings _settings;
};

}  // namespace korvel::testing::backend
