#pragma once

// The records of an e-mail change, read from the "data" object of the backend's replies to
// "/account/email-change" and its steps. Immutable; every reader is lenient: a number is an
// integer, a real (truncated) or a text of decimal digits, anything else takes the field's
// default.
//
//   EmailChangeState state = EmailChangeState::fromJson(data);
//   if (state.pending) challenge = EmailChangeChallenge::fromPending(*state.pending);

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

// The proof the backend demands before it mails a code.
enum class EmailChangeConfirm { password, provider };

// "password" or "provider" (the analytics property "confirm").
std::string_view emailChangeConfirmName(EmailChangeConfirm confirm);

// A change started earlier that still waits for its code.
struct EmailChangePending {
  std::string challengeId;
  std::string newEmailMasked;
  int expiresIn = 900;
  int resendIn = 0;

  // None unless the value is an object whose "challenge_id" is a non-empty text.
  static std::optional<EmailChangePending> fromJson(const json::Json& value);
};

struct EmailChangeState {
  std::string email;
  // "regular" (address and password) or the identity provider ("google", "apple").
  std::string provider = "regular";
  EmailChangeConfirm confirmation = EmailChangeConfirm::password;
  // The current session's provider sign-in counts as fresh proof.
  bool providerFresh = false;
  bool typoFix = false;
  std::optional<time::MicroTime> typoFixUntil;
  std::optional<bool> emailVerified;
  std::optional<EmailChangePending> pending;
  int codeTtlSeconds = 900;
  int attemptsPerHour = 3;

  static EmailChangeState fromJson(const json::Json& data);
};

// The code the backend mailed: what the code step works on.
struct EmailChangeChallenge {
  std::string challengeId;
  std::string newEmailMasked;
  int expiresIn = 900;
  int resendIn = 60;
  int codeLength = 6;

  // None when "challenge_id" is not a non-empty text.
  static std::optional<EmailChangeChallenge> fromJson(const json::Json& data);
  static EmailChangeChallenge fromPending(const EmailChangePending& pending);
};

// The address now on the account.
struct EmailChangeConfirmed {
  std::string email;
};

namespace email_change_fields {
// A reply's number: an integer, a real truncated, a text of decimal digits; else none.
std::optional<long long> number(const json::Json& object, const char* key);
}  // namespace email_change_fields

}  // namespace korvel::app
