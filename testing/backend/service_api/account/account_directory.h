#pragma once

// AccountDirectory: the test backend's accounts and their sessions, shared by every route
// family of sign-in and account (sign-in, approvals, device links, sessions, e-mail change,
// deletion), so that what one call changed is what the next sees: a session signed in is
// listed, a revoked one is refused, a changed e-mail signs in, a deleted account does not.
//
//   auto lock = lockState(state);
//   AccountDirectory accounts(state, lock, settings);
//   json::Json* account = accounts.byEmail("tester@korvel.test");
//   IssuedSession issued = accounts.issueSession(account->at("client_id"), "password", "PC");
//
// The records live in the shared state's module record "accounts":
//   {"accounts": [{"client_id", "email", "password", "registration_provider", "deleted",
//                  "created_at" (of an account made here)}],
//    "sessions": [{"id", "client_id", "access_token", "refresh_token", "login_method",
//                  "device_name", "platform", "created_at", "last_seen_at", "revoked"}]}
// The test account of the settings is there from the start, with one session holding the
// fixture tokens (refresh_token.json) that the seed program and most tests sign in with.
// A view for one locked scope; cheap to make per request.

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/core/backend_settings.h"
#include "testing/backend/core/received_request.h"
#include "testing/backend/service_api/service_api_state.h"

namespace korvel::testing::backend {

struct IssuedSession {
  long long sessionId = 0;
  std::string accessToken;
  std::string refreshToken;
};

class AccountDirectory {
 public:
  AccountDirectory(ServiceApiState& state, const ServiceApiState::Lock& lock, const BackendSettings& settings);

  // An account that is not deleted; e-mail compared without case and surrounding blanks.
  json::Json* byEmail(const std::string& email);
  json::Json* byClientId(const std::string& clientId);
  // A new account (sign-up), made now and holding no services; none when the e-mail is taken.
  json::Json* create(const std::string& email, const std::string& password, const std::string& provider);

  // A new session of the account with fresh tokens whose access token names the account
  // ("client_id" claim) and the session ("sid").
  IssuedSession issueSession(const std::string& clientId, const std::string& loginMethod,
                             const std::string& deviceName);
  // New tokens for a session in place (an e-mail change): the old ones are refused from now
  // on; the access token also names the e-mail ("email" claim).
  IssuedSession reissueSession(json::Json& session, const std::string& email);
  // The session whose access token the request bears; null for an unknown or revoked one.
  json::Json* sessionOfRequest(const ReceivedRequest& request);
  // The account the request's bearer token belongs to: its session's account; for a bearer
  // the directory never issued (tests that make up tokens), the test account; null when
  // there is no bearer, the session was revoked or the account is deleted.
  json::Json* accountOfRequest(const ReceivedRequest& request);
  json::Json* sessionById(long long id);
  json::Json* sessionByRefreshToken(const std::string& refreshToken);
  // Marks a session revoked: its tokens are refused from now on.
  void revoke(json::Json& session);
  // Marks the account deleted and revokes its sessions.
  void deleteAccount(json::Json& account);

  json::Json& sessions();
  json::Json& accounts();

 private:
  json::Json& _record;
  ServiceApiState& _state;
  const ServiceApiState::Lock& _lock;
};

// The access token the directory issues: a JWT-shaped text without a signature check whose
// payload names the client id, the session id and an expiry far ahead.
std::string testAccessToken(const std::string& clientId, long long sessionId);
// The same with an "email" claim.
std::string testAccessToken(const std::string& clientId, long long sessionId, const std::string& email);
// The token of a session whose tokens were refreshed `rotation` times: a "rot" claim makes
// each refreshed token differ from the earlier ones (0: as testAccessToken).
std::string rotatedTestAccessToken(const std::string& clientId, long long sessionId, const std::string& email,
                                   long long rotation);

}  // namespace korvel::testing::backend
