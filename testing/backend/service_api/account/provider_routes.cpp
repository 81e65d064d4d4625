/*
 * Plays the identity provider's side of a PKCE sign-in in two steps that meet in the shared state.
 * The authorization request is checked in full before the state is locked, so a refused one leaves
 * no trace; an accepted one stores a record tying a random code to the account, the redirect URI
 * and the challenge. The exchange finds that record by its code, spends it, and compares what it
 * was tied to with what the caller sends. Only then does the account directory issue a session.
 * Each step does its work on the state under one lock.
 */
#include "testing/backend/service_api/account/provider_routes.h"

#include <string>

#include "lib/crypto/base64.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/sha256.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/url.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "provider";

// No padding, because the result is compared with a challenge of exactly 43 characters: 32 digest
// bytes are 256 bits, at 6 bits a character 43 characters, and a trailing "=" would make it 44.
std::string base64Url(crypto::ByteView bytes) {
  return crypto::base64Encode(bytes, crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

// Hashes the verifier's characters as sent; it is not base64-decoded first.
std::string s256(const std::string& verifier) {
  return base64Url(crypto::sha256(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(verifier.data()), verifier.size())));
}

// http://127.0.0.1:<port>, nothing else: the loopback listener of a desktop sign-in.
bool isLoopbackRedirect(const std::string& uri) {
  const std::optional<text::Url> url = text::Url::parse(uri);
  return url && url->schemeLower() == "http" && url->host() == "127.0.0.1" && url->port() && *url->port() > 0 &&
         !url->userInfo() && (url->path().empty() || url->path() == "/") && !url->query() && !url->fragment();
}

// The reference points into the shared state, so it may be used only while the caller's lock is
// held.
json::Json& codesOf(const ServiceApiState::Lock& lock, ServiceApiState& state) {
  json::Json& codes = state.module(lock, kModule)["codes"];
  if (!codes.is_array()) codes = json::Json::array();
  return codes;
}

// A field of another type reads as empty, so the exchange refuses {"code": 5} just like a missing
// code.
std::string textField(const json::Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Another method on either route gets no answer here rather than a 405.
std::optional<BackendAnswer> ProviderRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == kAuthorizationRoute && request.method == "GET") return authorize(request, state);
  if (request.route == kExchangeRoute && request.method == "POST") return exchange(request, state);
  return std::nullopt;
}

BackendAnswer ProviderRoutes::authorize(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string redirectUri = request.queryValue("redirect_uri");
  const std::string challenge = request.queryValue("code_challenge");
  const std::string state_ = request.queryValue("state");
  if (request.queryValue("client_id").empty() || request.queryValue("response_type") != "code") {
    return refusal(400, "invalid_request", "client_id and response_type=code are required");
  }
  if (!isLoopbackRedirect(redirectUri)) return refusal(400, "invalid_request", "redirect_uri must be a loopback URI");
  if (request.queryValue("code_challenge_method") != "S256" || challenge.size() != 43) {
    return refusal(400, "invalid_request", "PKCE with S256 is required");
  }
  if (state_.empty()) return refusal(400, "invalid_request", "state is required");

  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, _settings);
  const std::string hint = request.queryValue("login_hint");
  const std::string email = hint.empty() ? _settings.testAccountEmail : hint;
  json::Json* account = accounts.byEmail(email);
  // An unknown address is no error: the account is made on the spot, and only a failed creation is
  // refused.
  if (!account) account = accounts.create(email, std::string(), "google");
  if (!account) return refusal(400, "invalid_request", "no account for the hint");

  // Copied out first: making this module's record may move the directory's records.
  const std::string clientId = account->value("client_id", std::string());
  // 24 bytes become 32 characters of the URL alphabet, which fit a query without escaping.
  const std::string code = base64Url(crypto::defaultRandomSource().bytes(24));
  codesOf(lock, state).push_back(json::Json{{"code", code},
                                            {"client_id", clientId},
                                            {"redirect_uri", redirectUri},
                                            {"challenge", challenge},
                                            {"used", false}});
  const std::string location = text::withQuery(redirectUri, {{"code", code}, {"state", state_}});
  return BackendAnswer{302, json::Json{{"status", "success"}, {"location", location}}, {{"Location", location}}};
}

BackendAnswer ProviderRoutes::exchange(const ReceivedRequest& request, ServiceApiState& state) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "invalid_request", "A JSON object is required");
  const std::string code = textField(*body, "code");
  const std::string redirectUri = textField(*body, "redirect_uri");
  const std::string verifier = textField(*body, "code_verifier");
  if (code.empty() || redirectUri.empty() || verifier.empty()) {
    return refusal(400, "invalid_request", "code, redirect_uri and code_verifier are required");
  }
  // Held from the lookup until the session is issued, so two exchanges of one code cannot both
  // find it unused.
  auto lock = lockState(state);
  json::Json* issued = nullptr;
  for (json::Json& entry : codesOf(lock, state)) {
    if (entry.value("code", std::string()) == code) issued = &entry;
  }
  // A record without the flag counts as used.
  if (!issued || issued->value("used", true)) return refusal(401, "invalid_grant", "The code is not valid");
  (*issued)["used"] = true;
  // A copy, since issuing the session may move records in the state. The code is already spent
  // here, so a retry with the right verifier after a wrong one still gets 401.
  const json::Json grant = *issued;
  if (grant.value("redirect_uri", std::string()) != redirectUri) {
    return refusal(401, "invalid_grant", "The redirect URI does not match");
  }
  if (s256(verifier) != grant.value("challenge", std::string())) {
    return refusal(401, "invalid_grant", "The code verifier does not match");
  }
  AccountDirectory accounts(state, lock, _settings);
  const IssuedSession session =
      accounts.issueSession(grant.value("client_id", std::string()), "google", textField(*body, "device_name"));
  return success(json::Json{{"token", session.accessToken}, {"refresh_token", session.refreshToken}});
}

}  // namespace korvel::testing::backend
