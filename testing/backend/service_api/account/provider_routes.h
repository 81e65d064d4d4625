#pragma once

// ProviderRoutes: sign-in with the identity provider, with state.
//
// GET "/o/oauth2/v2/auth" stands in for the provider's authorization page (a test points the
// app's authorization host at this backend): it checks the request ("client_id",
// "response_type" "code", "redirect_uri" on http://127.0.0.1 with a port, a 43-character
// "code_challenge" with "code_challenge_method" "S256", a "state"), signs in the account of
// "login_hint" (an account the directory does not know is made with the provider
// "google"; without a hint the test account) and answers 302 to the redirect URI with a
// one-use "code" and the "state". A refused request answers 400 without a redirect.
//
// POST "/oauth/google/desktop" {"code", "redirect_uri", "code_verifier"} exchanges a code for
// a session of the directory ("login_method" "google"): the code must be unused, issued for
// that redirect URI, and the verifier's S256 must equal the challenge it was issued with;
// otherwise 401 "invalid_grant". A code is used up by its first exchange, good or bad.
// Records: module "provider": {"codes": [{"code", "client_id", "redirect_uri",
// "challenge", "used"}]}.

#include <optional>

#include "testing/backend/core/backend_settings.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ProviderRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kAuthorizationRoute = "/o/oauth2/v2/auth";
  static constexpr const char* kExchangeRoute = "/oauth/google/desktop";

  explicit ProviderRoutes(const BackendSettings& settings) : _settings(settings) {}
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

 private:
  BackendAnswer authorize(const ReceivedRequest& request, ServiceApiState& state);
  BackendAnswer exchange(const ReceivedRequest& request, ServiceApiState& state);

  BackendSettings _settings;
};

}  // namespace korvel::testing::backend
