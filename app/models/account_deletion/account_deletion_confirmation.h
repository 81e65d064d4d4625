#pragma once

// AccountDeletionConfirmation: the account's deletion capability, what the backend wants as
// proof before it deletes the account: the registration provider ("regular", "google",
// "apple"), the mode, and whether the backend wants a one-time deletion grant.
//
//   std::optional<AccountDeletionConfirmation> c = AccountDeletionConfirmation::fromJson(data);
//   if (c && isBrowserMode(c->mode)) ...

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

enum class AccountDeletionMode {
  password,
  legacyConfirmation,
  unavailable,
  sessionConfirmationRequired,
  identityEnrollmentRequired,
  providerConfirmation,
};

// The two modes whose proof is given in the browser.
inline bool isBrowserMode(AccountDeletionMode mode) {
  return mode == AccountDeletionMode::identityEnrollmentRequired || mode == AccountDeletionMode::providerConfirmation;
}

struct AccountDeletionConfirmation {
  std::string provider;
  AccountDeletionMode mode = AccountDeletionMode::unavailable;
  bool grantRequired = false;

  // The "data" of "/account/registration-provider". None for a value that is not usable:
  // an unknown provider; a "deletion_confirmation" that is not an object of version 1 with
  // a boolean "grant_required" and a known mode; a provider and mode that do not go together
  // ("regular" exactly with "password"); a grant wanted in a mode without a challenge; a
  // browser mode without the purpose-bound browser transport and its proof. Without
  // "deletion_confirmation": "password" for "regular", the legacy confirmation otherwise.
  static std::optional<AccountDeletionConfirmation> fromJson(const json::Json& data);

  friend bool operator==(const AccountDeletionConfirmation&, const AccountDeletionConfirmation&) = default;
};

}  // namespace korvel::app
