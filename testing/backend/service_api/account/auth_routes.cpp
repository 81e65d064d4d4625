/*
 * Handles the password account's life: sign-up and sign-in end in one helper that issues a
 * session, refresh rotates that session's tokens in place, and logout revokes it. Accounts and
 * sessions live in the account directory, while sign-ups and reset requests are also logged in
 * this module's own record. Each handler takes the state lock before it touches either, and input
 * that needs no lookup is mostly checked before that.
 */
#include "testing/backend/service_api/account/auth_routes.h"

#include <string>

#include "lib/text/trim.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/account/device_link_records.h"

namespace korvel::testing::backend {

namespace {

// The one session whose tokens refreshToken leaves unchanged.
constexpr long long kFixtureSessionId = 101;
constexpr const char* kFixtureCookie = "refresh_token=rt-fixture-0002; Path=/; HttpOnly; Secure";

// A missing member and one that is not a string both read as empty, so callers need no type check
// and get<std::string> cannot throw.
std::string text(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Fills in the two lists on first use and keeps existing entries afterwards. The reference points
// into the shared state, so it is good only while the caller's lock is held.
json::Json& record(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& r = state.module(lock, AuthRoutes::kRecord);
  if (!r.contains("password_resets")) r["password_resets"] = json::Json::array();
  if (!r.contains("signups")) r["signups"] = json::Json::array();
  return r;
}

// A new session of the account whose access token also names its e-mail, as a real
// sign-in's does (the device lists saved accounts by it).
BackendAnswer signedIn(AccountDirectory& accounts, const json::Json& account) {
  const std::string clientId = text(account, "client_id");
  IssuedSession issued = accounts.issueSession(clientId, "password", "Windows PC");
  // The token can name the session only once the id exists, so it is built after issuing. It must
  // also be stored in the session: bearers are looked up by the stored text, and the answered
  // token would otherwise be unknown.
  if (json::Json* session = accounts.sessionById(issued.sessionId)) {
    issued.accessToken = testAccessToken(clientId, issued.sessionId, text(account, "email"));
    (*session)["access_token"] = issued.accessToken;
  }
  return success({{"token", issued.accessToken}, {"refresh_token", issued.refreshToken}});
}

BackendAnswer signIn(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "bad_request", "A JSON object is required");
  const std::string email = bodyText(*body, "email");
  const std::string password = bodyText(*body, "password");
  // Trimming serves only this emptiness test, as byEmail ignores surrounding blanks itself. The
  // password is compared exactly, blanks included.
  if (text::trim(email).empty() || password.empty()) {
    return refusal(400, "credentials_required", "Enter your e-mail address and password");
  }
  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, settings);
  json::Json* account = accounts.byEmail(email);
  // An unknown address, a deleted account and a wrong password share one refusal, so the caller
  // cannot tell them apart.
  if (!account || text(*account, "password") != password) {
    return refusal(401, "invalid_credentials", "Invalid e-mail or password");
  }
  return signedIn(accounts, *account);
}

BackendAnswer signUp(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "bad_request", "A JSON object is required");
  const std::string email(text::trim(bodyText(*body, "username")));
  const std::string password = bodyText(*body, "new_password");
  if (email.empty() || email.find('@') == std::string::npos) {
    return refusal(400, "invalid_email", "Enter a valid e-mail address");
  }
  // The size is in bytes: five ASCII characters are refused, six are accepted.
  if (password.size() < 6) return refusal(400, "weak_password", "The password is too short");
  if (password != bodyText(*body, "confirm_password")) {
    return refusal(400, "passwords_differ", "The passwords do not match");
  }
  auto lock = lockState(state);
  json::Json signup{{"username", email},
                    {"language", bodyText(*body, "language")},
                    {"platform", bodyText(*body, "platform")},
                    {"install_attribution", body->value("install_attribution", json::Json())}};
  // Logged before the directory is opened, because creating this record can move the others in
  // memory. A sign-up refused below for a taken e-mail is therefore in the log too.
  record(state, lock)["signups"].push_back(std::move(signup));
  AccountDirectory accounts(state, lock, settings);
  json::Json* account = accounts.create(email, password, "email");
  if (!account) return refusal(400, "email_taken", "This e-mail address is already registered");
  return signedIn(accounts, *account);
}

BackendAnswer passwordReset(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "bad_request", "A JSON object is required");
  const std::string email(text::trim(bodyText(*body, "email")));
  if (email.empty()) return refusal(400, "email_required", "Enter your e-mail address");
  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, settings);
  // Reduced to a bool before record is called, since creating that record may move the accounts;
  // the directory is not used after this.
  const bool known = accounts.byEmail(email) != nullptr;
  record(state, lock)["password_resets"].push_back({{"email", email}, {"known", known}});
  // The same answer whether or not the address has an account: the reply tells nobody
  // which addresses are registered.
  return {200, json::Json{{"status", "success"}, {"message", "If the address has an account, an e-mail is on its way"}}};
}

BackendAnswer logout(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, settings);
  const std::string authorization = request.header("Authorization");
  // Drops the 7 characters of the scheme, so "Bearer abc" gives "abc". The route has already
  // refused requests without a bearer, which matters because substr throws when the header is
  // shorter than that.
  const std::string bearer = authorization.substr(std::string_view("Bearer ").size());
  // Searched by hand because sessionOfRequest returns null for unknown and revoked sessions alike,
  // and the two are answered differently here: a second logout with the same token gets 401, a
  // made-up token gets success.
  for (json::Json& session : accounts.sessions()) {
    if (text(session, "access_token") != bearer) continue;
    if (session.value("revoked", false)) return refusal(401, "unauthorized", "Unauthorized");
    accounts.revoke(session);
    return {200, json::Json{{"status", "success"}}};
  }
  // A bearer the directory never issued (tests that make up tokens) has nothing to revoke.
  return {200, json::Json{{"status", "success"}}};
}

// The refresh token a request sends: its "refresh_token" cookie, else the body's member.
std::string sentRefreshToken(const ReceivedRequest& request) {
  const std::string cookies = request.header("Cookie");
  constexpr std::string_view kName = "refresh_token=";
  std::size_t at = 0;
  // Walks the cookies one by one. With "a=1; refresh_token=rt-5" the first piece ends at 3, the
  // next starts at 4, and trimming its leading blank lets the name match and yields "rt-5".
  // Matching at the start of a piece keeps a name such as "old_refresh_token" out. A cookie with
  // an empty value still wins over the body.
  while (at < cookies.size()) {
    std::size_t end = cookies.find(';', at);
    if (end == std::string::npos) end = cookies.size();
    const std::string_view cookie = text::trim(std::string_view(cookies).substr(at, end - at));
    if (cookie.starts_with(kName)) return std::string(cookie.substr(kName.size()));
    at = end + 1;
  }
  if (const std::optional<json::Json> body = requestObject(request)) return bodyText(*body, "refresh_token");
  return {};
}

BackendAnswer refreshToken(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, settings);
  json::Json* session = accounts.sessionByRefreshToken(sentRefreshToken(request));
  if (!session) return refusal(401, "invalid_refresh_token", "Invalid refresh token");
  if (session->value("id", 0LL) == kFixtureSessionId) {
    // The fixture session keeps the fixture's tokens: every run and test that starts from
    // them goes on refreshing with them.
    BackendAnswer answer = success({{"access_token", (*session)["access_token"]},
                                    {"refresh_token", (*session)["refresh_token"]},
                                    {"expires_in", 900}});
    answer.headers.emplace_back("Set-Cookie", kFixtureCookie);
    return answer;
  }
  const std::string clientId = text(*session, "client_id");
  const long long id = session->value("id", 0LL);
  // A session never refreshed has no counter and counts as 0, so its first refresh is rotation 1.
  const long long rotation = session->value("rotation", 0LL) + 1;
  const json::Json* account = accounts.byClientId(clientId);
  const std::string access =
      rotatedTestAccessToken(clientId, id, account ? text(*account, "email") : std::string(), rotation);
  // Session 102 at rotation 1 with next id 57 gets "rt-102-1-57"; the fresh id is what sets it
  // apart from earlier tokens.
  const std::string refresh = "rt-" + std::to_string(id) + "-" + std::to_string(rotation) + "-" +
                              std::to_string(state.nextId(lock));
  // The session keeps its id; the new tokens replace the old ones, which stop working.
  (*session)["rotation"] = rotation;
  (*session)["access_token"] = access;
  (*session)["refresh_token"] = refresh;
  return success({{"access_token", access}, {"refresh_token", refresh}, {"expires_in", 900}});
}

}  // namespace

std::optional<BackendAnswer> AuthRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.method != "POST") return std::nullopt;
  if (request.route == "/sign-in") return signIn(request, state, _settings);
  if (request.route == "/signup") return signUp(request, state, _settings);
  if (request.route == "/password-reset/request") return passwordReset(request, state, _settings);
  // Logout is the only route here that needs a bearer; a refresh is identified by the refresh
  // token it sends.
  if (request.route == "/logout") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return logout(request, state, _settings);
  }
  if (request.route == "/refresh-token") return refreshToken(request, state, _settings);
  return std::nullopt;
}

}  // namespace korvel::testing::backend
