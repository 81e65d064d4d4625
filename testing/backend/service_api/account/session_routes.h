#pragma once

// SessionRoutes: the account's sessions as the test backend keeps them in the account
// directory. GET "/account/sessions" lists the sessions of the bearer's account that are not
// revoked ("current" marks the bearer's own), DELETE "/account/sessions/{id}" revokes one of
// the others, POST "/account/sessions/revoke-others" revokes all but the bearer's own and
// answers {"revoked": count}. A revoked session's token is refused by every one of them
// (401 "unauthorized").
//
//   long long id = SessionRoutes::addSession(api.state(), settings, "1001", {"device_name": "Phone"});

#include <optional>

#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class SessionRoutes final : public ServiceApiModule {
 public:
  explicit SessionRoutes(const BackendSettings& settings) : _settings(settings) {}
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls, on the shared state.
  // A signed-in session of the account with fresh tokens; the fields given ("device_name",
  // "platform", "app_version", "install", "ip", "login_method", "created_at", "last_seen_at")
  // replace the defaults. Answers the tokens.
  static IssuedSession addSession(ServiceApiState& state, const BackendSettings& settings, const std::string& clientId,
                                  const json::Json& fields);
  // Whether the session is still signed in (exists and not revoked).
  static bool isSignedIn(ServiceApiState& state, const BackendSettings& settings, long long sessionId);

 private:
  BackendSettings _settings;
};

}  // namespace korvel::testing::backend
