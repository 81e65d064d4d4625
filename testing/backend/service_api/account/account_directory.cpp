/*
 * Keeps the test backend's accounts and sessions as two JSON arrays in one module record of
 * ServiceApiState, seeded with the test account on first use. A sign-in adds a session holding an
 * access and a refresh token, and later requests are matched to it by comparing the bearer token
 * as a whole string; the token's claims are not read here. Lookups return pointers into the
 * arrays, so a change made through them lands in the shared record. Do not keep such a pointer
 * over a call that appends to the same array, since its elements may move. The constructor takes
 * the state's lock, which covers the work on the record.
 */
#include "testing/backend/service_api/account/account_directory.h"

#include <filesystem>

#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/random_source.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "lib/time/iso8601.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kRecord = "accounts";
constexpr long long kFixtureSessionId = 101;
constexpr long long kFarExpiry = 4102444800;  // 2100-01-01

// Two hex digits a byte, so 16 bytes give 32 characters.
std::string randomHex(std::size_t bytes) {
  crypto::Bytes out(bytes);
  crypto::fillRandom(out);
  return crypto::hexEncode(out);
}

// The scheme is matched with its case and a single blank: "Bearer abc" gives "abc", while "bearer
// abc" or "Bearer " with nothing after it gives an empty string, which callers treat as no token.
std::string bearerOf(const ReceivedRequest& request) {
  const std::string authorization = request.header("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (authorization.size() <= kBearer.size() || !authorization.starts_with(kBearer)) return {};
  return authorization.substr(kBearer.size());
}

// A missing key and a value that is not a string both read as empty, so callers need only one
// test.
std::string text(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

json::Json fixtureSession(const BackendSettings& settings, const std::string& now) {
  json::Json session{{"id", kFixtureSessionId},
                     {"client_id", settings.testAccountClientId},
                     {"access_token", ""},
                     {"refresh_token", ""},
                     {"login_method", "password"},
                     {"device_name", "Windows PC"},
                     {"platform", "windows"},
                     {"created_at", now},
                     {"last_seen_at", now},
                     {"revoked", false}};
  try {
    const json::Json reply = readJsonFile(std::filesystem::path(settings.fixturesDir) / "refresh_token.json");
    // at() throws when "data" is missing, which ends in the same catch as an unreadable file.
    const json::Json& data = reply.at("data");
    session["access_token"] = text(data, "access_token");
    session["refresh_token"] = text(data, "refresh_token");
  } catch (...) {
    // Without the fixture the test account simply starts without a session.
  }
  return session;
}

json::Json& seededRecord(ServiceApiState& state, const ServiceApiState::Lock& lock, const BackendSettings& settings) {
  json::Json& record = state.module(lock, kRecord);
  // The presence of "accounts" marks the record as seeded, so later directories keep earlier
  // changes, a deleted test account included.
  if (!record.contains("accounts")) {
    const std::string now = time::formatIso8601(state.clock().wallNow());
    record["accounts"] = json::Json::array({json::Json{{"client_id", settings.testAccountClientId},
                                                       {"email", settings.testAccountEmail},
                                                       {"password", settings.testAccountPassword},
                                                       {"registration_provider", "email"},
                                                       {"deleted", false}}});
    json::Json session = fixtureSession(settings, now);
    record["sessions"] = json::Json::array();
    // A session without an access token could not be matched by any request, so it is left out and
    // the array starts empty.
    if (!text(session, "access_token").empty()) record["sessions"].push_back(std::move(session));
  }
  return record;
}

}  // namespace

std::string testAccessToken(const std::string& clientId, long long sessionId) {
  return testAccessToken(clientId, sessionId, std::string());
}

std::string testAccessToken(const std::string& clientId, long long sessionId, const std::string& email) {
  return rotatedTestAccessToken(clientId, sessionId, email, 0);
}

// The result depends on the arguments alone: the same client, session, email and rotation give the
// same string. A rotation above 0 adds the "rot" claim, which is what makes a new token differ for
// an otherwise unchanged session.
std::string rotatedTestAccessToken(const std::string& clientId, long long sessionId, const std::string& email,
                                   long long rotation) {
  const std::string header = R"({"alg":"none","typ":"JWT"})";
  json::Json claims{{"client_id", clientId}, {"sid", std::to_string(sessionId)}, {"exp", kFarExpiry}};
  if (!email.empty()) claims["email"] = email;
  if (rotation > 0) claims["rot"] = rotation;
  const std::string payload = claims.dump();
  auto encode = [](const std::string& part) {
    // JWT parts use the URL alphabet without padding, so the dots remain the only separators.
    return crypto::base64Encode(crypto::asBytes(part), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
  };
  return encode(header) + "." + encode(payload) + ".test";
}

AccountDirectory::AccountDirectory(ServiceApiState& state, const ServiceApiState::Lock& lock,
                                   const BackendSettings& settings)
    : _record(seededRecord(state, lock, settings)), _state(state), _lock(lock) {}

json::Json& AccountDirectory::accounts() { return _record["accounts"]; }
json::Json& AccountDirectory::sessions() { return _record["sessions"]; }

json::Json* AccountDirectory::byEmail(const std::string& email) {
  const std::string wanted = text::trimmedAsciiLower(email);
  if (wanted.empty()) return nullptr;
  for (json::Json& account : accounts()) {
    if (!account.value("deleted", false) && text::trimmedAsciiLower(text(account, "email")) == wanted) return &account;
  }
  return nullptr;
}

json::Json* AccountDirectory::byClientId(const std::string& clientId) {
  for (json::Json& account : accounts()) {
    if (!account.value("deleted", false) && text(account, "client_id") == clientId) return &account;
  }
  return nullptr;
}

json::Json* AccountDirectory::create(const std::string& email, const std::string& password,
                                     const std::string& provider) {
  // Null tells the caller that a live account already has this address.
  if (byEmail(email)) return nullptr;
  const std::string clientId = std::to_string(_state.nextId(_lock));
  accounts().push_back(json::Json{{"client_id", clientId},
                                  {"email", std::string(text::trim(email))},
                                  {"password", password},
                                  {"registration_provider", provider},
                                  {"created_at", time::formatIso8601(_state.clock().wallNow())},
                                  {"deleted", false}});
  return &accounts().back();
}

IssuedSession AccountDirectory::issueSession(const std::string& clientId, const std::string& loginMethod,
                                             const std::string& deviceName) {
  IssuedSession issued;
  issued.sessionId = _state.nextId(_lock);
  issued.accessToken = testAccessToken(clientId, issued.sessionId);
  issued.refreshToken = "rt-" + randomHex(16);
  const std::string now = time::formatIso8601(_state.clock().wallNow());
  sessions().push_back(json::Json{{"id", issued.sessionId},
                                  {"client_id", clientId},
                                  {"access_token", issued.accessToken},
                                  {"refresh_token", issued.refreshToken},
                                  {"login_method", loginMethod},
                                  {"device_name", deviceName},
                                  {"platform", "windows"},
                                  {"created_at", now},
                                  {"last_seen_at", now},
                                  {"revoked", false}});
  return issued;
}

// Changes the tokens in place and keeps the id and the revoked flag. The old refresh token stops
// matching at once. The access token carries no random part, so reissuing twice with the same
// email yields the same one.
IssuedSession AccountDirectory::reissueSession(json::Json& session, const std::string& email) {
  IssuedSession issued;
  issued.sessionId = session.value("id", 0LL);
  issued.accessToken = testAccessToken(text(session, "client_id"), issued.sessionId, email);
  issued.refreshToken = "rt-" + randomHex(16);
  session["access_token"] = issued.accessToken;
  session["refresh_token"] = issued.refreshToken;
  return issued;
}

json::Json* AccountDirectory::sessionOfRequest(const ReceivedRequest& request) {
  const std::string bearer = bearerOf(request);
  if (bearer.empty()) return nullptr;
  for (json::Json& session : sessions()) {
    if (text(session, "access_token") == bearer) return session.value("revoked", false) ? nullptr : &session;
  }
  return nullptr;
}

// Unlike sessionOfRequest, a token that matches no session stands for the first account, the
// seeded one, unless that is deleted. A revoked session's token gives null instead.
json::Json* AccountDirectory::accountOfRequest(const ReceivedRequest& request) {
  const std::string bearer = bearerOf(request);
  if (bearer.empty()) return nullptr;
  for (json::Json& session : sessions()) {
    if (text(session, "access_token") != bearer) continue;
    if (session.value("revoked", false)) return nullptr;
    return byClientId(text(session, "client_id"));
  }
  return accounts().empty() ? nullptr : byClientId(text(accounts().front(), "client_id"));
}

// Revoked sessions are found too, unlike in the lookups by token.
json::Json* AccountDirectory::sessionById(long long id) {
  for (json::Json& session : sessions()) {
    if (session.value("id", 0LL) == id) return &session;
  }
  return nullptr;
}

json::Json* AccountDirectory::sessionByRefreshToken(const std::string& refreshToken) {
  // A session seeded from a fixture without a refresh token stores an empty one, which an empty
  // argument would otherwise match.
  if (refreshToken.empty()) return nullptr;
  for (json::Json& session : sessions()) {
    if (text(session, "refresh_token") == refreshToken && !session.value("revoked", false)) return &session;
  }
  return nullptr;
}

// The session stays in the array. If it were removed, its token would become unknown and
// accountOfRequest would answer with the first account.
void AccountDirectory::revoke(json::Json& session) { session["revoked"] = true; }

void AccountDirectory::deleteAccount(json::Json& account) {
  account["deleted"] = true;
  const std::string clientId = text(account, "client_id");
  for (json::Json& session : sessions()) {
    if (text(session, "client_id") == clientId) revoke(session);
  }
}

}  // namespace korvel::testing::backend
