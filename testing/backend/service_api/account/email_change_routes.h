#pragma once

// EmailChangeRoutes: "/account/email-change" of the test backend with state. GET answers the
// bearer account's change state (its address, how it proves itself, a change waiting for its
// code); POST "/start" checks the new address and the proof (the account's password, or a
// session signed in with the account's provider), "sends" a six-digit code (kept here for
// tests to read) and answers the challenge; POST "/confirm" takes the code, changes the
// account's address in the directory and gives the bearer's session new tokens (the old ones
// are refused from then on, and the old address no longer signs in); POST "/cancel" drops the
// challenge. Failures carry the client's "error_code"s; wrong codes count down
// "attempts_left", more than three starts an hour are refused with "retry_after".
//
//   std::optional<std::string> code = EmailChangeRoutes::sentCode(api.state(), challengeId);

#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class EmailChangeRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kModule = "email_change";
  static constexpr int kCodeTtlSeconds = 900;
  static constexpr int kResendSeconds = 60;
  static constexpr int kAttemptsPerHour = 3;
  static constexpr int kCodeAttempts = 5;

  explicit EmailChangeRoutes(const BackendSettings& settings) : _settings(settings) {}
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls, on the shared state.
  // The code "mailed" for the challenge; none for an unknown or finished one.
  static std::optional<std::string> sentCode(ServiceApiState& state, const std::string& challengeId);
  // The challenge's code has run out.
  static void expireChallenge(ServiceApiState& state, const std::string& challengeId);

 private:
  BackendSettings _settings;
};

}  // namespace korvel::testing::backend
