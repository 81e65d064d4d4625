#pragma once

// The codes every account deletion failure carries. The pages show the translated text whose
// key is "p05_" followed by the code. The first fifteen are the codes the backend may send:
// an "error_code" in an answer counts only when it is one of them.

#include <string>
#include <string_view>

namespace korvel::app::deletion_error {

inline constexpr std::string_view confirmationUnavailable = "confirmation_unavailable";
inline constexpr std::string_view providerConfirmationUnavailable = "provider_confirmation_unavailable";
inline constexpr std::string_view sessionConfirmationRequired = "session_confirmation_required";
inline constexpr std::string_view accountIdentityChanged = "account_identity_changed";
inline constexpr std::string_view identityEnrollmentRequired = "identity_enrollment_required";
inline constexpr std::string_view confirmationRequired = "confirmation_required";
inline constexpr std::string_view confirmationRateLimited = "confirmation_rate_limited";
inline constexpr std::string_view accountCodeDeliveryFailed = "account_code_delivery_failed";
inline constexpr std::string_view invalidPayload = "invalid_payload";
inline constexpr std::string_view invalidChallenge = "invalid_challenge";
inline constexpr std::string_view challengeAlreadyUsed = "challenge_already_used";
inline constexpr std::string_view providerConfirmationFailed = "provider_confirmation_failed";
inline constexpr std::string_view invalidAccountCode = "invalid_account_code";
inline constexpr std::string_view identityEnrollmentConflict = "identity_enrollment_conflict";
inline constexpr std::string_view deletionStatusUnavailable = "deletion_status_unavailable";
// Raised by the client only.
inline constexpr std::string_view passwordRejected = "password_rejected";
inline constexpr std::string_view confirmationExpired = "confirmation_expired";
inline constexpr std::string_view confirmationBrowserFailed = "confirmation_browser_failed";

// One of the fifteen codes the backend may send.
bool isKnownBackendCode(std::string_view code);

// The translation key of a code's text: "p05_" followed by the code.
inline std::string textKeyOf(std::string_view code) { return "p05_" + std::string(code); }

}  // namespace korvel::app::deletion_error
