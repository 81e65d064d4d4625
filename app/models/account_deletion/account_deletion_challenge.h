#pragma once

// AccountDeletionChallenge: one re-authentication (purpose "account_delete") or identity
// enrolment (purpose "oauth_identity_enroll") challenge that the user passes in the browser,
// with the address of the backend's browser action page for it and its lifetime.
//
//   auto c = AccountDeletionChallenge::fromJson(data, /*enrollment=*/false, "https://api.x.test/api");
//   launcher(c->launchUri);   // "https://api.x.test/api/account/oauth-action/browser?challenge_id=p05_..."

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

struct AccountDeletionChallenge {
  static constexpr std::string_view kDeletePurpose = "account_delete";
  static constexpr std::string_view kEnrollPurpose = "oauth_identity_enroll";
  static constexpr std::string_view kBrowserPath = "/api/account/oauth-action/browser";

  std::string challengeId;
  // Absolute, on the API base's origin: the browser action page for exactly this challenge.
  std::string launchUri;
  std::string purpose;
  // Seconds, 1 to 300.
  int expiresIn = 0;

  // The "data" of a challenge start. None unless: "challenge_id" has the challenge form;
  // "expires_in" is an integer from 1 to 300; "purpose" and "email_code_required" are those
  // of an enrolment or of a deletion as asked; "proof" is the provider authorisation
  // response; and "launch_url" is the relative address of the browser action page whose
  // one query parameter names this challenge (launchUriFor).
  static std::optional<AccountDeletionChallenge> fromJson(const json::Json& data, bool enrollment,
                                                         std::string_view apiBase);

  friend bool operator==(const AccountDeletionChallenge&, const AccountDeletionChallenge&) = default;
};

// "p05_" followed by 43 characters of A-Z, a-z, 0-9, "_" and "-".
bool isChallengeId(std::string_view text);
// Exactly 43 characters of A-Z, a-z, 0-9, "_" and "-" (a challenge id's tail, a grant).
bool isUrlSafeToken43(std::string_view text);

// The browser address for a "launch_url": a reference without scheme and authority, no user
// information and no fragment, whose path is exactly kBrowserPath and whose query holds one
// parameter, "challenge_id", equal to the challenge id; resolved against the API base (an
// https address), whose origin it must keep. None for anything else.
std::optional<std::string> launchUriFor(std::string_view launchUrl, std::string_view challengeId,
                                        std::string_view apiBase);

}  // namespace korvel::app
