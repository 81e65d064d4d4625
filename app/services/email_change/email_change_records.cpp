/*
 * Builds the e-mail change records from JSON objects through a few small field readers. A wrong
 * type or an out-of-range number falls back to a default instead of failing the whole record. The
 * exception is the challenge id, without which neither a pending change nor a challenge is
 * produced. A pending change can be turned into a challenge, so both lead to the same record.
 */
#include "app/services/email_change/email_change_records.h"

#include <climits>
#include <cmath>

#include "app/services/api/api_reply.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

// An empty text that was sent is returned as it is, not replaced by the fallback, which is why
// callers test the challenge id for emptiness afterwards. The value must already be known to be an
// object.
std::string textOr(const json::Json& object, const char* key, std::string fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

// Only a JSON true counts; the number 1 or the text "true" reads as false.
bool isTrue(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

int intOr(const json::Json& object, const char* key, int fallback) {
  const std::optional<long long> n = email_change_fields::number(object, key);
  // An "expires_in" of 3000000000 does not fit an int, so the caller's 900 is used.
  if (!n || *n < INT_MIN || *n > INT_MAX) return fallback;
  return static_cast<int>(*n);
}

}  // namespace

std::optional<long long> email_change_fields::number(const json::Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_float()) {
    const double value = it->get<double>();
    // The limits lie just inside the long long range, because casting a real beyond it, or one
    // that is not finite, is undefined.
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18) return std::nullopt;
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<long long>(std::trunc(value));
  }
  // Reals have returned above, so a number here is an integer. Booleans, null, arrays and objects
  // give none.
  if (it->is_number() || it->is_string()) return api_reply::integerOf(*it);
  return std::nullopt;
}

std::string_view emailChangeConfirmName(EmailChangeConfirm confirm) {
  return confirm == EmailChangeConfirm::provider ? "provider" : "password";
}

std::optional<EmailChangePending> EmailChangePending::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  EmailChangePending pending;
  pending.challengeId = textOr(value, "challenge_id", "");
  if (pending.challengeId.empty()) return std::nullopt;
  pending.newEmailMasked = textOr(value, "new_email_masked", "");
  pending.expiresIn = intOr(value, "expires_in", 900);
  pending.resendIn = intOr(value, "resend_in", 0);
  return pending;
}

EmailChangeState EmailChangeState::fromJson(const json::Json& data) {
  EmailChangeState state;
  if (!data.is_object()) return state;
  state.email = textOr(data, "email", "");
  state.provider = textOr(data, "provider", "regular");
  state.confirmation =
      textOr(data, "confirm", "") == "provider" ? EmailChangeConfirm::provider : EmailChangeConfirm::password;
  state.providerFresh = isTrue(data, "provider_fresh");
  state.typoFix = isTrue(data, "typo_fix");
  if (auto until = data.find("typo_fix_until"); until != data.end() && until->is_string()) {
    state.typoFixUntil = time::parseIso8601(until->get<std::string>());
  }
  // Kept apart from false: a missing or non-boolean value leaves the field empty, so callers can
  // tell "not told" from "not verified".
  if (auto verified = data.find("email_verified"); verified != data.end() && verified->is_boolean()) {
    state.emailVerified = verified->get<bool>();
  }
  // A malformed pending entry becomes none without spoiling the rest of the state.
  if (auto pending = data.find("pending"); pending != data.end()) state.pending = EmailChangePending::fromJson(*pending);
  state.codeTtlSeconds = intOr(data, "code_ttl_seconds", 900);
  state.attemptsPerHour = intOr(data, "attempts_per_hour", 3);
  return state;
}

std::optional<EmailChangeChallenge> EmailChangeChallenge::fromJson(const json::Json& data) {
  if (!data.is_object()) return std::nullopt;
  EmailChangeChallenge challenge;
  challenge.challengeId = textOr(data, "challenge_id", "");
  if (challenge.challengeId.empty()) return std::nullopt;
  challenge.newEmailMasked = textOr(data, "new_email_masked", "");
  challenge.expiresIn = intOr(data, "expires_in", 900);
  challenge.resendIn = intOr(data, "resend_in", 60);
  challenge.codeLength = intOr(data, "code_length", 6);
  return challenge;
}

EmailChangeChallenge EmailChangeChallenge::fromPending(const EmailChangePending& pending) {
  EmailChangeChallenge challenge;
  challenge.challengeId = pending.challengeId;
  challenge.newEmailMasked = pending.newEmailMasked;
  challenge.expiresIn = pending.expiresIn;
  challenge.resendIn = pending.resendIn;
  // A pending record carries no code length, so this repeats the default that fromJson uses.
  challenge.codeLength = 6;
  return challenge;
}

}  // namespace korvel::app
