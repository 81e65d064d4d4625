// MyAPI::adoptEmailChangeTokens: the tokens issued after an e-mail change become the
// session's, through the session store, without a change of account.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/session/session_store.h"
#include "app/services/token_refresh/token_refresh.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// A snapshot of the session taken before the first wait. If the revision, the generation or the
// access token differs later, another change to the session came in between and the adoption gives
// way to it.
struct Noted {
  int revision = 0;
  int generation = 0;
  std::optional<std::string> token;

  static Noted now() {
    return {MyAPI::accountRevision().value(), MyAPI::authenticationGeneration().value(), MyAPI::accessToken};
  }
  bool stillCurrent() const {
    return revision == MyAPI::accountRevision().value() && generation == MyAPI::authenticationGeneration().value() &&
           token == MyAPI::accessToken;
  }
};

// Gives a claim as text whatever its JSON type: the number 123 becomes "123", while a missing or
// null claim gives nullopt.
std::optional<std::string> claimText(const json::Json& claims, const char* key) {
  auto it = claims.find(key);
  if (it == claims.end() || it->is_null()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

Task<bool> adoptTask(std::string access, std::optional<std::string> refresh) {
  const Noted noted = Noted::now();
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  // Without a current token there is no session to carry over, so nothing is adopted.
  if (!noted.token || access.empty()) co_return false;
  // A token of another account is never adopted.
  if (!owner.empty() && MyAPI::_accessTokenOwner(access) != owner) co_return false;

  SessionStore* store = MyAPI::hooks().session;
  if (!store) co_return false;
  // The refresh token is sought in order: the argument, the one in memory, the stored one. An
  // empty argument counts as missing, so it does not erase a token still held.
  std::optional<std::string> keptRefresh = refresh && !refresh->empty() ? refresh : std::nullopt;
  if (!keptRefresh) keptRefresh = MyAPI::currentRefreshToken;
  if (!keptRefresh) {
    Future<std::optional<std::string>> stored = store->read(std::string(SessionStore::kRefreshToken));
    keptRefresh = co_await stored;
  }
  // Reading the store may have waited, so the snapshot is compared again before the commit is
  // built from it.
  if (!noted.stillCurrent()) co_return false;

  const json::Json claims = TokenRefresh::_savedClaims(access);
  SessionCommit commit;
  commit.accessToken = access;
  commit.refreshToken = keptRefresh;
  commit.clientId = claimText(claims, "client_id");
  json::Json record = json::Json::object();
  record["email"] = claimText(claims, "email").value_or(owner);
  record["access"] = access;
  record["refresh"] = keptRefresh ? json::Json(*keptRefresh) : json::Json();
  commit.record = std::move(record);
  // The store gets the same test, as the session can still change while the commit is under way.
  commit.isCurrent = [noted] { return noted.stillCurrent(); };
  // The old token comes from the snapshot, so the in-flight key can be moved before
  // MyAPI::accessToken is replaced.
  commit.onCommitted = [noted, access, keptRefresh] {
    // A refresh in flight for the old token now belongs to the new one, the way a completed
    // refresh moves its key.
    if (noted.token) TokenRefresh::moveInFlightKey(*noted.token, access);
    MyAPI::accessToken = access;
    MyAPI::currentRefreshToken = keptRefresh;
  };
  Future<bool> committing = store->commitSession(std::move(commit));
  bool committed = false;
  try {
    committed = co_await committing;
  } catch (...) {
    committed = false;
  }
  // A commit counts as adopted only while the new token is still the current one; otherwise the
  // daemon is not synced.
  if (!committed || MyAPI::accessToken != access) co_return false;
  Future<bool> synced = TokenRefresh::syncLinuxDaemonSession();
  co_await synced;
  co_return true;
}

}  // namespace

Future<bool> MyAPI::adoptEmailChangeTokens(std::string access, std::optional<std::string> refresh) {
  return adoptTask(std::move(access), std::move(refresh)).future();
}

}  // namespace korvel::app
