/*
 * Maps a reply's status and body to one client error code plus optional retry and attempt numbers.
 * The code is settled first, because the search for attempts in the message text depends on it.
 * Numbers go through the lenient field reader of the records and are then narrowed to int.
 */
#include "app/services/email_change/email_change_failure.h"

#include <array>
#include <climits>
#include <string_view>

#include "app/services/email_change/email_change_records.h"

namespace korvel::app {

namespace {

// The size must equal the number of codes. Spare entries would be empty views, and a reply without
// a code would then count as known.
constexpr std::array<std::string_view, 12> kBackendCodes = {
    "invalid_email",         "same_email",     "password_required",          "invalid_password",
    "provider_reauth_required", "session_confirmation_required", "email_change_rate_limited",
    "account_unavailable",   "email_change_unavailable", "invalid_code", "code_expired", "email_unavailable"};

std::optional<int> intOf(const json::Json& object, const char* key) {
  const std::optional<long long> n = email_change_fields::number(object, key);
  // A number outside the int range is treated as absent, not clamped.
  if (!n || *n < INT_MIN || *n > INT_MAX) return std::nullopt;
  return static_cast<int>(*n);
}

// Where a key is in the body or in its "data" object.
std::optional<int> bodyOrData(const json::Json& body, const char* key) {
  // An unreadable value at the top level does not stop the search: with null there and 60 in
  // "data", the result is 60.
  if (std::optional<int> top = intOf(body, key)) return top;
  auto data = body.find("data");
  if (data != body.end() && data->is_object()) return intOf(*data, key);
  return std::nullopt;
}

// The last run of decimal digits in the text.
std::optional<int> lastNumberIn(std::string_view text) {
  // Scans from the end, so "2 of 5 used" gives 5. A minus sign is not part of the run.
  std::size_t end = text.size();
  while (end > 0 && !(text[end - 1] >= '0' && text[end - 1] <= '9')) --end;
  if (end == 0) return std::nullopt;
  std::size_t begin = end;
  while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
  long long n = 0;
  for (std::size_t i = begin; i < end; ++i) {
    n = n * 10 + (text[i] - '0');
    // Checking after each digit keeps the sum far from overflow, however long the run is:
    // 4294967296 is given up at its last digit.
    if (n > INT_MAX) return std::nullopt;
  }
  return static_cast<int>(n);
}

}  // namespace

bool EmailChangeFailure::isKnownCode(const std::string& code) {
  for (std::string_view known : kBackendCodes) {
    if (code == known) return true;
  }
  return false;
}

EmailChangeFailure EmailChangeFailure::fromResponse(std::optional<int> status, const json::Json& body) {
  EmailChangeFailure failure;
  if (!status) {
    failure.errorCode = "network";
    return failure;
  }
  static const json::Json kEmpty = json::Json::object();
  const json::Json& object = body.is_object() ? body : kEmpty;
  auto code = object.find("error_code");
  const std::string sent = code != object.end() && code->is_string() ? code->get<std::string>() : std::string();
  // A known code wins over the status: a 404 with "code_expired" stays "code_expired", while a 404
  // with an unlisted code becomes "not_supported".
  failure.errorCode = isKnownCode(sent) ? sent : (*status == 404 ? "not_supported" : "error");
  // Presence counts here, not readability: an "attempts_left" of null still keeps the message from
  // being searched.
  const bool hasAttempts = object.contains("attempts_left") ||
                           (object.contains("data") && object["data"].is_object() && object["data"].contains("attempts_left"));
  failure.attemptsLeft = bodyOrData(object, "attempts_left");
  if (!hasAttempts && failure.errorCode == "invalid_code") {
    auto message = object.find("message");
    if (message != object.end() && message->is_string()) failure.attemptsLeft = lastNumberIn(message->get<std::string>());
  }
  failure.retryAfter = bodyOrData(object, "retry_after");
  return failure;
}

}  // namespace korvel::app
