/*
 * Runs account deletion and the confirmation that has to come before it. In the browser flow a
 * session starts a challenge, the browser page marks it verified or failed, completing it turns it
 * into a one-time grant, and the delete call spends that grant. An account that must enrol first
 * goes through the same challenge steps with an e-mailed code, and ends in the mode that allows
 * the deletion flow. Challenges, grants and billing answers are kept in this module's record,
 * while the account's mode is kept on the account itself. The static functions let tests set up
 * and read that state under the same lock.
 */
#include "testing/backend/service_api/account/deletion_routes.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::testing::backend {

namespace {

// Compared with the route as the backend sees it; the launch URL handed to clients has "/api" in
// front.
constexpr std::string_view kBrowserRoute = "/account/oauth-action/browser";

// Missing and non-string members read as empty, so a comparison with an absent value needs care:
// two absent values are equal.
std::string text(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Taken from the state's clock, so every expiry in this module follows that clock. Fractions of a
// second are dropped.
long long nowSeconds(ServiceApiState& state) {
  return std::chrono::duration_cast<std::chrono::seconds>(state.clock().wallNow().time_since_epoch()).count();
}

// Makes sure the three members exist, so the helpers below can index them without checks. The
// first call may move other modules' records; later calls only find this one.
json::Json& record(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, DeletionRoutes::kModule);
  if (!mine.contains("challenges")) mine["challenges"] = json::Json::array();
  if (!mine.contains("grants")) mine["grants"] = json::Json::array();
  if (!mine.contains("billing")) mine["billing"] = json::Json::object();
  return mine;
}

// 43 characters of the URL-safe alphabet (32 random bytes).
std::string urlSafeToken() {
  // 30 of the bytes make 40 characters and the last 2 make 3 more, as the padding is left off.
  crypto::Bytes bytes(32);
  crypto::fillRandom(bytes);
  return crypto::base64Encode(bytes, crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

// The code is text, since leading zeros count: a byte of 130 gives "0", one of 207 gives "7".
std::string sixDigits() {
  crypto::Bytes bytes(6);
  crypto::fillRandom(bytes);
  std::string code;
  for (std::uint8_t b : bytes) code.push_back(static_cast<char>('0' + b % 10));
  return code;
}

// Accounts made by an e-mail sign-up are stored as "email" and reported as "regular", like those
// with no provider; other names pass unchanged.
std::string providerOf(const json::Json& account) {
  const std::string provider = text(account, "registration_provider");
  return provider.empty() || provider == "email" ? "regular" : provider;
}

// An account whose mode was never set counts as having the object; only an explicit "none" takes
// it away.
bool hasCapabilityObject(const json::Json& account) { return text(account, "deletion_mode") != "none"; }

// The account's mode: as set by a test ("none": the provider's older default, answered
// without a capability object), else by its provider.
std::string modeOf(const json::Json& account) {
  // An unset mode on a regular account gives "password" and on any other "provider_confirmation";
  // "none" turns the latter into "legacy_confirmation". Any other text is returned as it stands,
  // even if no branch here knows it.
  const std::string set = text(account, "deletion_mode");
  const bool regular = providerOf(account) == "regular";
  if (set == "none") return regular ? "password" : "legacy_confirmation";
  if (!set.empty()) return set;
  return regular ? "password" : "provider_confirmation";
}

bool browserMode(const std::string& mode) {
  return mode == "provider_confirmation" || mode == "identity_enrollment_required";
}

json::Json capabilityOf(const json::Json& account) {
  json::Json data{{"registration_provider", providerOf(account)}};
  const std::string mode = modeOf(account);
  // With "none" the answer holds the provider alone.
  if (!hasCapabilityObject(account)) return data;
  json::Json confirmation{{"version", 1}, {"mode", mode}, {"grant_required", account.value("deletion_grant_required", false)}};
  if (browserMode(mode)) {
    confirmation["transport"] = "purpose_bound_browser";
    confirmation["proof"] = "new_provider_authorization_response";
  }
  data["deletion_confirmation"] = std::move(confirmation);
  return data;
}

// The pointer leads into the challenge list, so it must not be kept across adding another
// challenge.
json::Json* challengeById(json::Json& mine, const std::string& id) {
  for (json::Json& challenge : mine["challenges"]) {
    if (text(challenge, "id") == id) return &challenge;
  }
  return nullptr;
}

// Zero means expired, and the callers test for exactly that. With an expiry at 1000, 940 leaves 60
// and 1000 or later leaves 0. The upper bound keeps the answer within the full lifetime if the
// clock goes back.
long long secondsLeft(const json::Json& challenge, long long now) {
  return std::clamp(challenge.value("expires_at", 0LL) - now, 0LL, static_cast<long long>(DeletionRoutes::kChallengeSeconds));
}

// The session's challenge of that id; null for another session's or an unknown one.
json::Json* sessionChallenge(json::Json& mine, const std::string& id, const json::Json* session) {
  json::Json* challenge = challengeById(mine, id);
  // The two defaults differ on purpose of the comparison: a challenge without a session id and a
  // session without an id do not match each other.
  if (!challenge || !session || challenge->value("session_id", -1LL) != session->value("id", 0LL)) return nullptr;
  return challenge;
}

BackendAnswer startChallenge(ServiceApiState& state, const ServiceApiState::Lock& lock, const json::Json& account,
                             const json::Json* session, bool enrollment) {
  const std::string mode = modeOf(account);
  // Each kind of challenge fits one mode only: enrolment needs an account still to be enrolled,
  // deletion one that already confirms in the browser.
  if (enrollment ? mode != "identity_enrollment_required" : mode != "provider_confirmation") {
    return refusal(409, "provider_confirmation_unavailable", "This account is not confirmed in the browser");
  }
  // A bearer the directory never issued still resolves to the test account but has no session, and
  // a challenge has to be bound to one.
  if (!session) return refusal(401, "session_confirmation_required", "Sign in again");
  json::Json& mine = record(state, lock);
  const long long now = nowSeconds(state);
  const std::string id = "p05_" + urlSafeToken();
  const std::string purpose = enrollment ? "oauth_identity_enroll" : "account_delete";
  json::Json challenge{{"id", id},
                       {"client_id", text(account, "client_id")},
                       {"session_id", session->value("id", 0LL)},
                       {"purpose", purpose},
                       {"status", "created"},
                       {"expires_at", now + DeletionRoutes::kChallengeSeconds}};
  // The code is not part of the answer, which only says that one is required; tests fetch it with
  // sentCode.
  if (enrollment) challenge["email_code"] = sixDigits();
  mine["challenges"].push_back(std::move(challenge));
  return success(json::Json{{"challenge_id", id},
                            {"expires_in", DeletionRoutes::kChallengeSeconds},
                            {"purpose", purpose},
                            {"email_code_required", enrollment},
                            {"proof", "new_provider_authorization_response"},
                            {"launch_url", "/api/account/oauth-action/browser?challenge_id=" + id}});
}

// The browser action page: the provider confirmed the account (or, asked so, refused it).
BackendAnswer browserAction(ServiceApiState& state, const ServiceApiState::Lock& lock, const ReceivedRequest& request) {
  // The page is opened without a bearer, so the challenge is found by its id alone and not through
  // a session.
  json::Json& mine = record(state, lock);
  json::Json* challenge = challengeById(mine, request.queryValue("challenge_id"));
  if (!challenge) return refusal(404, "invalid_challenge", "Unknown challenge");
  const long long now = nowSeconds(state);
  if (secondsLeft(*challenge, now) == 0) return refusal(410, "confirmation_expired", "This confirmation has expired");
  const std::string status = text(*challenge, "status");
  // Once verified, failed or consumed, a challenge cannot be decided again, so opening the page a
  // second time gives 409. Expiry is tested earlier and wins with 410.
  if (status != "created" && status != "launched" && status != "processing") {
    return refusal(409, "challenge_already_used", "This confirmation was already used");
  }
  (*challenge)["status"] = request.queryValue("outcome") == "failed" ? "failed" : "verified";
  return success(json::Json{{"challenge_id", text(*challenge, "id")}, {"status", (*challenge)["status"]}});
}

BackendAnswer deleteAccount(ServiceApiState& state, const ServiceApiState::Lock& lock, AccountDirectory& accounts,
                            json::Json& account, const ReceivedRequest& request) {
  const std::string mode = modeOf(account);
  // A missing or malformed body becomes an empty object, so it meets the same refusals as a body
  // without the needed member.
  const json::Json body = requestObject(request).value_or(json::Json::object());
  if (mode == "password") {
    // The emptiness test matters for an account without a password: a request that sends none
    // would otherwise compare equal.
    if (text(body, "password") != text(account, "password") || text(body, "password").empty()) {
      // A refusal without a code: the client shows its own text for a wrong password.
      return {403, json::Json{{"status", "error"}, {"message", "Wrong password"}}};
    }
  } else if (browserMode(mode)) {
    if (mode == "identity_enrollment_required") return refusal(403, "identity_enrollment_required", "Enrol first");
    json::Json& mine = record(state, lock);
    const std::string grant = text(body, "deletion_grant");
    const long long now = nowSeconds(state);
    json::Json* found = nullptr;
    for (json::Json& g : mine["grants"]) {
      // A grant counts only for the account it was made for, and an empty one matches nothing.
      if (!grant.empty() && text(g, "grant") == grant && text(g, "client_id") == text(account, "client_id")) found = &g;
    }
    // A grant is already invalid in the second it expires: one ending at 1000 is refused at 1000.
    if (!found || found->value("used", false) || found->value("expires_at", 0LL) <= now) {
      return refusal(403, "confirmation_required", "Confirm the account first");
    }
    (*found)["used"] = true;
  } else if (mode != "legacy_confirmation") {
    // "legacy_confirmation" passes on to the deletion without further proof. Any other mode
    // refuses, with the mode's own name as the error code except for "unavailable", so a test can
    // provoke a code by setting it as the mode.
    return refusal(403, mode == "unavailable" ? "confirmation_unavailable" : mode, "The account cannot be deleted now");
  }
  accounts.deleteAccount(account);
  return success(json::Json{{"deleted", true}, {"status", "deleted"}});
}

}  // namespace

std::optional<BackendAnswer> DeletionRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string& route = request.route;
  const std::string& method = request.method;
  // Handled before the bearer check, because the browser that opens the launch URL sends no
  // bearer.
  if (route == kBrowserRoute && method == "GET") {
    auto lock = lockState(state);
    return browserAction(state, lock, request);
  }
  // Routes are matched before the bearer is checked, so a request that belongs to another module
  // is passed on instead of being refused with 401 here.
  const bool known = (method == "GET" && (route == "/account/registration-provider" ||
                                          route == "/account/deletion-billing" ||
                                          route == "/account/delete/reauth/status")) ||
                     (method == "POST" && (route == "/account/delete" || route == "/account/delete/reauth/start" ||
                                           route == "/account/oauth-identity/enroll/start" ||
                                           route == "/account/oauth-identity/enroll/complete" ||
                                           route == "/account/delete/reauth/complete"));
  if (!known) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  auto lock = lockState(state);
  // The module records live in one ordered object: making a record moves the others, so
  // both exist before either is held.
  record(state, lock);
  AccountDirectory accounts(state, lock, _settings);
  // Fetched anew after the directory is built, as building it may have moved the record made
  // above.
  json::Json& mine = record(state, lock);
  json::Json* account = accounts.accountOfRequest(request);
  if (!account) return refusal(401, "unauthorized", "Unauthorized");
  // Can be null although the account was found; startChallenge and sessionChallenge both handle
  // that.
  json::Json* session = accounts.sessionOfRequest(request);
  const std::string clientId = text(*account, "client_id");
  const long long now = nowSeconds(state);

  if (route == "/account/registration-provider") return success(capabilityOf(*account));
  if (route == "/account/deletion-billing") {
    // Data set by a test is answered as it was given; without it the account has a complete, empty
    // list.
    if (mine["billing"].contains(clientId)) return success(mine["billing"][clientId]);
    return success(json::Json{{"subscriptions", json::Json::array()}, {"complete", true}});
  }
  if (route == "/account/delete") return deleteAccount(state, lock, accounts, *account, request);
  if (route == "/account/delete/reauth/start") return startChallenge(state, lock, *account, session, false);
  if (route == "/account/oauth-identity/enroll/start") return startChallenge(state, lock, *account, session, true);

  if (route == "/account/delete/reauth/status") {
    // An expired challenge is still reported here, with its stored status and 0 seconds left; only
    // the completing routes refuse it.
    json::Json* challenge = sessionChallenge(mine, request.queryValue("challenge_id"), session);
    if (!challenge) return refusal(404, "invalid_challenge", "Unknown challenge");
    return success(json::Json{{"status", (*challenge)["status"]},
                              {"expires_in", secondsLeft(*challenge, now)},
                              {"purpose", (*challenge)["purpose"]}});
  }

  // Only the two completing routes get this far. They share the checks below and differ in the
  // purpose they accept, so a challenge started for one cannot complete the other.
  const json::Json body = requestObject(request).value_or(json::Json::object());
  json::Json* challenge = sessionChallenge(mine, text(body, "challenge_id"), session);
  if (!challenge) return refusal(404, "invalid_challenge", "Unknown challenge");
  // Comes before the status checks, so a consumed challenge that has also expired answers 410, not
  // 409.
  if (secondsLeft(*challenge, now) == 0) return refusal(410, "invalid_challenge", "This confirmation has expired");
  const std::string status = text(*challenge, "status");
  if (status == "consumed") return refusal(409, "challenge_already_used", "This confirmation was already used");
  if (status != "verified") return refusal(409, "provider_confirmation_failed", "The account is not confirmed");

  if (route == "/account/oauth-identity/enroll/complete") {
    if (text(*challenge, "purpose") != "oauth_identity_enroll") return refusal(400, "invalid_challenge", "Not an enrolment");
    // A wrong code leaves the challenge verified, so the client can try again until it expires.
    if (text(body, "email_code") != text(*challenge, "email_code")) {
      return refusal(400, "invalid_account_code", "The code is not right");
    }
    (*challenge)["status"] = "consumed";
    (*account)["deletion_mode"] = "provider_confirmation";
    // Enrolling does not confirm the deletion: the account is now in the provider mode, and the
    // client has to start a new challenge there.
    return success(json::Json{{"enrolled", true}, {"next", "start_new_delete_confirmation"}});
  }

  // "/account/delete/reauth/complete"
  if (text(*challenge, "purpose") != "account_delete") return refusal(400, "invalid_challenge", "Not a deletion");
  (*challenge)["status"] = "consumed";
  const std::string grant = urlSafeToken();
  // The challenge was consumed just before, so it yields one grant; the grant then lives by its
  // own expiry, counted from now.
  mine["grants"].push_back(
      json::Json{{"grant", grant}, {"client_id", clientId}, {"expires_at", now + kGrantSeconds}, {"used", false}});
  return success(json::Json{{"deletion_grant", grant}, {"purpose", "account_delete"}, {"expires_in", kGrantSeconds}});
}

// Stores an empty mode as "none", because an empty text on the account would mean the provider's
// default with a capability object. A client id without an account is ignored silently.
void DeletionRoutes::setCapability(ServiceApiState& state, const BackendSettings& settings, const std::string& clientId,
                                   const DeletionCapability& capability) {
  auto lock = lockState(state);
  record(state, lock);
  AccountDirectory accounts(state, lock, settings);
  json::Json* account = accounts.byClientId(clientId);
  if (!account) return;
  (*account)["registration_provider"] = capability.provider;
  (*account)["deletion_mode"] = capability.mode.empty() ? "none" : capability.mode;
  (*account)["deletion_grant_required"] = capability.grantRequired;
}

// Replaces earlier data for that client id; whether such an account exists is not checked.
void DeletionRoutes::setBilling(ServiceApiState& state, const std::string& clientId, json::Json data) {
  auto lock = lockState(state);
  record(state, lock)["billing"][clientId] = std::move(data);
}

// Gives nothing for an unknown challenge or one started for deletion, which carries no code.
// Session, status and expiry play no part.
std::optional<std::string> DeletionRoutes::sentCode(ServiceApiState& state, const std::string& challengeId) {
  auto lock = lockState(state);
  json::Json* challenge = challengeById(record(state, lock), challengeId);
  if (!challenge || !challenge->contains("email_code")) return std::nullopt;
  return text(*challenge, "email_code");
}

std::optional<json::Json> DeletionRoutes::challenge(ServiceApiState& state, const std::string& challengeId) {
  auto lock = lockState(state);
  json::Json* challenge = challengeById(record(state, lock), challengeId);
  if (!challenge) return std::nullopt;
  // Returned as a copy, because the lock ends with this call and a pointer into the state would
  // outlive it.
  return *challenge;
}

}  // namespace korvel::testing::backend
