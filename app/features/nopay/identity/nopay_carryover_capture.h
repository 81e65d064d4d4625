#pragma once

// The test drive's carry-over into an account request: the "X-Nopay-Trial" header of the
// current trial, captured only for the trial the caller expects and only in the form the
// server issues (a positive id, a secret of 43 URL-safe base64 characters).
//
//   std::optional<NopayCarryoverSession> s = captureNopayCarryover(store.credentials(), live.trialId);
//   if (s) request.headers.setAll(s->headers());

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/features/nopay/identity/records/nopay_trial_credentials.h"
#include "app/services/split_intent/nopay_carryover_session.h"

namespace korvel::app {

// Whether a secret has the issued form: exactly 43 of A-Z, a-z, 0-9, "-" and "_".
bool isIssuedNopaySecret(std::string_view secret);

std::optional<NopayCarryoverSession> captureNopayCarryover(const std::optional<NopayTrialCredentials>& credentials,
                                                           std::optional<std::int64_t> expectedTrialId);

}  // namespace korvel::app
