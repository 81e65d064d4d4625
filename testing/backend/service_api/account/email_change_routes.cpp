/*
 * Changes an account's e-mail address in two steps, with a six-digit code between them. "/start"
 * checks the new address and the user's password or provider sign-in, then stores a challenge;
 * "/confirm" compares the code, writes the address and gives the session new tokens; "/cancel"
 * drops the challenge, and a plain GET reports the current state. Challenges and the times of past
 * starts live in one module record, and a new start replaces the account's earlier challenge.
 * Tests read the code with sentCode() and force the timeout with expireChallenge().
 */
#include "testing/backend/service_api/account/email_change_routes.h"

#include <string>

#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kRoute = "/account/email-change";

// A member that is absent or not a text reads as "", so a password sent as a number is answered
// like a missing one.
std::string text(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

long long nowSeconds(ServiceApiState& state) {
  return std::chrono::duration_cast<std::chrono::seconds>(state.clock().wallNow().time_since_epoch()).count();
}

// Makes both arrays on first use, so the loops here and the test controls can run before any
// change was started.
json::Json& record(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, EmailChangeRoutes::kModule);
  if (!mine.contains("challenges")) mine["challenges"] = json::Json::array();
  if (!mine.contains("starts")) mine["starts"] = json::Json::array();
  return mine;
}

std::string sixDigits() {
  crypto::Bytes bytes(6);
  crypto::fillRandom(bytes);
  std::string code;
  // One digit per random byte: 7 gives '7' and 255 gives '5'. The code stays a text, since as a
  // number it would lose its leading zeros.
  for (std::uint8_t b : bytes) code.push_back(static_cast<char>('0' + b % 10));
  return code;
}

// The address shape the service accepts: something, "@", something with a dot, no blanks.
bool looksLikeEmail(const std::string& email) {
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
  if (email.find_first_of(" \t\r\n") != std::string::npos) return false;
  const auto dot = email.find('.', at + 2);
  return dot != std::string::npos && dot + 1 < email.size();
}

std::string masked(const std::string& email) {
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0) return email;
  return email.substr(0, 1) + "***" + email.substr(at);
}

// "regular" for an address and password, else the identity provider.
std::string providerOf(const json::Json& account) {
  const std::string provider = text(account, "registration_provider");
  return provider.empty() || provider == "email" ? "regular" : provider;
}

// Returns the account's challenge even when it has expired; callers compare expires_at themselves.
// There is at most one, because "/start" drops the old one before it adds another.
json::Json* openChallenge(json::Json& mine, const std::string& clientId) {
  for (json::Json& challenge : mine["challenges"]) {
    if (text(challenge, "client_id") == clientId) return &challenge;
  }
  return nullptr;
}

// Rebuilds the array, so a pointer from openChallenge() is dangling afterwards. Copy what is still
// needed before calling this.
void dropChallengesOf(json::Json& mine, const std::string& clientId) {
  json::Json kept = json::Json::array();
  for (json::Json& challenge : mine["challenges"]) {
    if (text(challenge, "client_id") != clientId) kept.push_back(std::move(challenge));
  }
  mine["challenges"] = std::move(kept);
}

// Starts of the account within the last hour; older ones are forgotten.
int recentStarts(json::Json& mine, const std::string& clientId, long long now, long long* oldest) {
  json::Json kept = json::Json::array();
  int count = 0;
  for (json::Json& start : mine["starts"]) {
    const long long at = start.value("at", 0LL);
    // A start exactly 3600 s old no longer counts. Old entries of all accounts go here, which
    // keeps the list from growing without end.
    if (now - at >= 3600) continue;
    if (text(start, "client_id") == clientId) {
      // The caller's value of oldest is left alone when the account has no recent start. The entry
      // is read before it is moved into kept below.
      if (count == 0 || at < *oldest) *oldest = at;
      ++count;
    }
    kept.push_back(std::move(start));
  }
  mine["starts"] = std::move(kept);
  return count;
}

}  // namespace

std::optional<BackendAnswer> EmailChangeRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (!request.route.starts_with(kRoute)) return std::nullopt;
  // What follows the prefix picks the step. "/account/email-changes" leaves "s", which is not
  // known and so is not answered here.
  const std::string step = request.route.substr(std::string_view(kRoute).size());
  const bool known = (step.empty() && request.method == "GET") ||
                     ((step == "/start" || step == "/confirm" || step == "/cancel") && request.method == "POST");
  if (!known) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  auto lock = lockState(state);
  // Both records exist before any reference into them is taken: adding a module's record
  // moves the others.
  record(state, lock);
  AccountDirectory accounts(state, lock, _settings);
  json::Json& mine = record(state, lock);
  json::Json* account = accounts.accountOfRequest(request);
  if (!account) return refusal(401, "unauthorized", "Unauthorized");
  // May be null although the account was found, for a bearer that the directory did not issue.
  // Each use below has to allow for that.
  json::Json* session = accounts.sessionOfRequest(request);
  const std::string clientId = text(*account, "client_id");
  const std::string provider = providerOf(*account);
  // Read once, so the checks and the remaining times in one answer agree with each other.
  const long long now = nowSeconds(state);

  if (step.empty()) {
    json::Json data{{"email", text(*account, "email")},
                    {"provider", provider},
                    {"confirm", provider == "regular" ? "password" : "provider"},
                    {"provider_fresh", session && text(*session, "login_method") == provider},
                    {"typo_fix", false},
                    {"email_verified", true},
                    {"code_ttl_seconds", kCodeTtlSeconds},
                    {"attempts_per_hour", kAttemptsPerHour}};
    // An expired challenge is left out. "/confirm" draws the line at the same second: with
    // expires_at equal to now, both treat it as over.
    if (json::Json* open = openChallenge(mine, clientId); open && open->value("expires_at", 0LL) > now) {
      data["pending"] = json::Json{{"challenge_id", text(*open, "id")},
                                   {"new_email_masked", masked(text(*open, "new_email"))},
                                   {"expires_in", open->value("expires_at", 0LL) - now},
                                   {"resend_in", std::max(0LL, open->value("resend_at", 0LL) - now)}};
    }
    return success(std::move(data));
  }

  // A body that is not a JSON object is read as an empty one, so it gets the step's own refusal
  // for the missing member.
  const json::Json body = requestObject(request).value_or(json::Json::object());

  if (step == "/start") {
    const std::string newEmail(text::trim(text(body, "new_email")));
    if (!looksLikeEmail(newEmail)) return refusal(422, "invalid_email", "This e-mail address is not valid");
    if (text::trimmedAsciiLower(newEmail) == text::trimmedAsciiLower(text(*account, "email"))) {
      return refusal(422, "same_email", "This is already the account's e-mail address");
    }
    if (accounts.byEmail(newEmail)) return refusal(409, "email_unavailable", "This e-mail address is taken");
    // An account with a password proves itself with it. Any other needs a session that was signed
    // in through its provider, so a null session is refused as well.
    if (provider == "regular") {
      const std::string password = text(body, "password");
      if (password.empty()) return refusal(400, "password_required", "Enter your password");
      if (password != text(*account, "password")) return refusal(401, "invalid_password", "Wrong password");
    } else if (!session || text(*session, "login_method") != provider) {
      return refusal(401, "provider_reauth_required", "Sign in with " + provider + " again");
    }
    long long oldest = now;
    // Starts refused by the checks above are not recorded and use up no attempt.
    if (recentStarts(mine, clientId, now, &oldest) >= kAttemptsPerHour) {
      BackendAnswer limited = refusal(429, "email_change_rate_limited", "Too many attempts");
      // The time until the oldest start leaves the window: if it was 600 s ago, the answer is
      // 3000.
      limited.body["retry_after"] = 3600 - (now - oldest);
      return limited;
    }
    mine["starts"].push_back(json::Json{{"client_id", clientId}, {"at", now}});
    // From here on the code of an earlier start no longer works, even if its time was not up.
    dropChallengesOf(mine, clientId);
    const std::string id = "ec-" + std::to_string(state.nextId(lock));
    mine["challenges"].push_back(json::Json{{"id", id},
                                            {"client_id", clientId},
                                            {"new_email", newEmail},
                                            {"code", sixDigits()},
                                            {"attempts_left", kCodeAttempts},
                                            {"expires_at", now + kCodeTtlSeconds},
                                            {"resend_at", now + kResendSeconds}});
    return success(json::Json{{"challenge_id", id},
                              {"new_email_masked", masked(newEmail)},
                              {"expires_in", kCodeTtlSeconds},
                              {"resend_in", kResendSeconds},
                              {"code_length", 6}});
  }

  json::Json* challenge = openChallenge(mine, clientId);
  const std::string challengeId = text(body, "challenge_id");
  // An id from a replaced challenge counts as no challenge: "/confirm" then answers 410, and
  // "/cancel" succeeds without dropping the newer one.
  if (challenge && text(*challenge, "id") != challengeId) challenge = nullptr;

  if (step == "/cancel") {
    if (challenge) dropChallengesOf(mine, clientId);
    return success(json::Json::object());
  }

  // "/confirm"
  if (!challenge || challenge->value("expires_at", 0LL) <= now || challenge->value("attempts_left", 0) <= 0) {
    // A missing, expired or used-up challenge gets the same answer, since each of them calls for a
    // new start.
    return refusal(410, "code_expired", "The code has expired; ask for a new one");
  }
  if (text(body, "code") != text(*challenge, "code")) {
    // With one attempt left, a wrong code answers 0, and after that even the right code is refused
    // with 410.
    const int left = challenge->value("attempts_left", 0) - 1;
    (*challenge)["attempts_left"] = left;
    BackendAnswer wrong = refusal(400, "invalid_code", "Wrong code, " + std::to_string(left) + " attempts left");
    wrong.body["attempts_left"] = left;
    return wrong;
  }
  // A copy, because the challenge it comes from is dropped before the address is last used.
  const std::string newEmail = text(*challenge, "new_email");
  // Asked again because another account may have taken the address since the start. The challenge
  // is dropped, as its address can no longer be used.
  if (accounts.byEmail(newEmail)) {
    dropChallengesOf(mine, clientId);
    return refusal(409, "email_unavailable", "This e-mail address is taken");
  }
  (*account)["email"] = newEmail;
  dropChallengesOf(mine, clientId);
  // The bearer's session gets new tokens; a bearer the directory never issued (made up by
  // a test) gets a new session of the account.
  json::Json* target = session;
  // reissueSession() works on a session record, so the new session is looked up by its id first;
  // the tokens sent back are the reissued ones.
  if (!target) target = accounts.sessionById(accounts.issueSession(clientId, "password", "Windows PC").sessionId);
  const IssuedSession issued = accounts.reissueSession(*target, newEmail);
  json::Json data{{"email", newEmail}, {"access_token", issued.accessToken}, {"refresh_token", issued.refreshToken}};
  return success(std::move(data));
}

// Finds the code for as long as the challenge is stored, even after it expired. After a confirm, a
// cancel or a newer start there is none.
std::optional<std::string> EmailChangeRoutes::sentCode(ServiceApiState& state, const std::string& challengeId) {
  auto lock = lockState(state);
  for (const json::Json& challenge : record(state, lock)["challenges"]) {
    if (text(challenge, "id") == challengeId) return text(challenge, "code");
  }
  return std::nullopt;
}

void EmailChangeRoutes::expireChallenge(ServiceApiState& state, const std::string& challengeId) {
  auto lock = lockState(state);
  for (json::Json& challenge : record(state, lock)["challenges"]) {
    // The challenge stays stored with a time long past, so "/confirm" answers 410 and the GET
    // lists nothing pending. An unknown id changes nothing.
    if (text(challenge, "id") == challengeId) challenge["expires_at"] = 0;
  }
}

}  // namespace korvel::testing::backend
