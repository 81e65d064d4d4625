#pragma once

// DeletionRoutes: account deletion on the test backend, with state.
//   GET  "/account/registration-provider"  the bearer account's provider and deletion
//        capability (mode, grant, the purpose-bound browser transport for the browser modes)
//   GET  "/account/deletion-billing"       what is still billed ({"subscriptions", "complete"})
//   POST "/account/delete/reauth/start", "/account/oauth-identity/enroll/start"   a challenge
//        for the bearer's session (an enrolment also "mails" a six-digit code, kept for tests)
//   GET  "/account/delete/reauth/status?challenge_id="   the challenge's state and time left
//   GET  "/account/oauth-action/browser?challenge_id="   the browser action page: opening it
//        confirms the account with its provider, so the challenge reads "verified" (a fake
//        browser that adds "outcome=failed" makes it "failed" instead)
//   POST "/account/oauth-identity/enroll/complete"   the code of a verified enrolment: the
//        account's mode becomes the provider confirmation
//   POST "/account/delete/reauth/complete"   a verified deletion challenge, once: a one-time
//        grant for 120 s
//   POST "/account/delete"   with the proof the mode wants (the password, a grant used once,
//        or none in the legacy mode): the directory's account is deleted and signs in no more
// Challenges belong to the session that started them and last 300 s of the backend's clock.
//
//   DeletionRoutes::setCapability(api.state(), settings, "1001", {.provider = "google",
//                                 .mode = "provider_confirmation"});
//   std::optional<std::string> code = DeletionRoutes::sentCode(api.state(), challengeId);

#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

struct DeletionCapability {
  // "regular", "google" or "apple".
  std::string provider = "regular";
  // "password", "legacy_confirmation", "unavailable", "session_confirmation_required",
  // "identity_enrollment_required", "provider_confirmation"; empty: no capability object
  // (the provider's older default: "password" for "regular", else the legacy confirmation).
  std::string mode = "password";
  bool grantRequired = false;
};

class DeletionRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kModule = "account_deletion";
  static constexpr int kChallengeSeconds = 300;
  static constexpr int kGrantSeconds = 120;

  explicit DeletionRoutes(const BackendSettings& settings) : _settings(settings) {}
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls, on the shared state.
  static void setCapability(ServiceApiState& state, const BackendSettings& settings, const std::string& clientId,
                            const DeletionCapability& capability);
  // The "data" of the billing answer for the account.
  static void setBilling(ServiceApiState& state, const std::string& clientId, json::Json data);
  // The code "mailed" for an enrolment challenge; none for another.
  static std::optional<std::string> sentCode(ServiceApiState& state, const std::string& challengeId);
  // The challenge record ({"id", "status", "purpose", ...}); none when unknown.
  static std::optional<json::Json> challenge(ServiceApiState& state, const std::string& challengeId);

 private:
  BackendSettings _settings;
};

}  // namespace korvel::testing::backend
