#pragma once

// AuthRoutes: the e-mail account of the test backend against the account directory.
// "/sign-in" issues a session for the right e-mail and password and refuses others with
// 401; "/signup" creates an account and signs it in (400 "already registered" when the
// e-mail is taken); "/password-reset/request" records the request for tests to read and
// always answers success; "/logout" revokes the bearer's session; "/refresh-token" gives
// the session of a refresh token new tokens (the fixture session keeps its fixture tokens)
// and refuses an unknown one with 401 "invalid_refresh_token".
//
// Records (module "auth" of the shared state), for tests:
//   {"password_resets": [{"email", "known"}], "signups": [{"username", "language",
//    "platform", "install_attribution"}]}

#include <optional>

#include "testing/backend/core/backend_settings.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class AuthRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kRecord = "auth";

  explicit AuthRoutes(const BackendSettings& settings) : _settings(settings) {}
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

 private:
  BackendSettings _settings;
};

}  // namespace korvel::testing::backend
