#pragma once

// The referral calls that need no referral of the account yet: matching a fresh install to
// an invitation opened before the install, and attaching an invite code to the account.
//
//   DataOrFailure<ReferralDeferredMatch> match = co_await matchDeferredReferral(installId, "windows");
//   DataOrFailure<ReferralAttachResult> attached = co_await attachReferralCode(code, std::nullopt, "link");
//
// matchDeferredReferral: POST "/referral/deferred" {"platform", "install_id"} without a token.
// 2xx: the match read from the unwrapped body; 404 or 405: status unsupported (the backend
// does not match installs); 429: the untranslated failure "rate_limited"; another status
// below 500: unmatched with the reason "http_<status>"; 500 and above or no answer: the
// client's user text of the failure.
//
// attachReferralCode: POST "/referral/attach" {"code", "source", "install_id" only when given
// and not empty} with the bearer. A refusal below 500 is a result, not a failure: 2xx
// attached, 403 ownCode, 409 alreadyAttached, 422 tooLate, any other unknownCode. A 401 is
// answered by one token refresh and one more try (a failed refresh gives its text); a 401
// again gives the translated "unauthorized_please_try_again". 500 and above or no answer:
// the client's user text.

#include <optional>
#include <string>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/referral/referral_deferred_match.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

enum class ReferralAttachResult { attached, ownCode, alreadyAttached, tooLate, unknownCode };

toolkit::async::Task<DataOrFailure<ReferralDeferredMatch>> matchDeferredReferral(std::string installId, std::string platform);

toolkit::async::Task<DataOrFailure<ReferralAttachResult>> attachReferralCode(std::string code,
                                                                             std::optional<std::string> installId,
                                                                             std::string source);

// The attach result of a status below 500 other than 401.
ReferralAttachResult referralAttachResultFor(int status);

}  // namespace korvel::app
