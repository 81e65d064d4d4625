#include "app/features/nopay/identity/nopay_carryover_capture.h"

namespace korvel::app {

bool isIssuedNopaySecret(std::string_view secret) {
  if (secret.size() != 43) return false;
  for (const char c : secret) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum && c != '-' && c != '_') return false;
  }
  return true;
}

std::optional<NopayCarryoverSession> captureNopayCarryover(const std::optional<NopayTrialCredentials>& credentials,
                                                           std::optional<std::int64_t> expectedTrialId) {
  if (!credentials || !expectedTrialId) return std::nullopt;
  if (credentials->trialId != *expectedTrialId || credentials->trialId <= 0) return std::nullopt;
  if (!isIssuedNopaySecret(credentials->trialSecret)) return std::nullopt;
  return NopayCarryoverSession(toolkit::http::Headers{{kNopayTrialHeader, credentials->headerValue()}});
}

}  // namespace korvel::app
