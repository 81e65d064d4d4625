/*
 * Decides by exact, case-sensitive comparison whether a code is one the backend may send;
 * client-only codes do not pass.
 */
#include "app/models/account_deletion/account_deletion_error.h"

#include <array>

namespace korvel::app::deletion_error {

bool isKnownBackendCode(std::string_view code) {
  // Keep the size equal to the number of codes: a larger size still compiles, but leaves empty
  // entries at the end, and then an empty code would count as known.
  static constexpr std::array<std::string_view, 15> known = {
      confirmationUnavailable,    providerConfirmationUnavailable, sessionConfirmationRequired,
      accountIdentityChanged,     identityEnrollmentRequired,      confirmationRequired,
      confirmationRateLimited,    accountCodeDeliveryFailed,       invalidPayload,
      invalidChallenge,           challengeAlreadyUsed,            providerConfirmationFailed,
      invalidAccountCode,         identityEnrollmentConflict,      deletionStatusUnavailable};
  for (std::string_view k : known) {
    if (k == code) return true;
  }
  return false;
}

}  // namespace korvel::app::deletion_error
