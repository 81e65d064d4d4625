/*
 * Lists and revokes the sessions of one account, all read from the account directory under the
 * state lock. A request is first matched to one of three operations, then its bearer token is
 * resolved to an account and to the session it belongs to; each operation filters the directory's
 * sessions by that account and treats the bearer's own one specially. The static test controls
 * take the same lock and build their own directory view, so a test sees and changes the very
 * records the routes serve.
 */
#include "testing/backend/service_api/account/session_routes.h"

#include <charconv>
#include <string>

#include "lib/time/iso8601.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::testing::backend {

namespace {

// Serves two ways: as the only fields copied into a listing besides "id" and "current", and as the
// only ones a test may set through addSession. A field added here becomes visible to clients.
constexpr const char* kListedFields[] = {"login_method", "platform", "app_version", "install",
                                         "device_name", "ip", "created_at", "last_seen_at"};

std::string text(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The whole segment must be a positive number: "12" gives 12, while "12x", "-3", "0", an empty
// segment and a value too large for long long give none.
std::optional<long long> decimalId(const std::string& segment) {
  long long id = 0;
  const char* end = segment.data() + segment.size();
  auto [ptr, ec] = std::from_chars(segment.data(), end, id);
  if (ec != std::errc() || ptr != end || segment.empty() || id <= 0) return std::nullopt;
  return id;
}

// A record without "revoked" counts as live.
bool liveSessionOf(const json::Json& session, const std::string& clientId) {
  return text(session, "client_id") == clientId && !session.value("revoked", false);
}

BackendAnswer refusedToken() { return refusal(401, "unauthorized", "Unauthorized"); }

}  // namespace

std::optional<BackendAnswer> SessionRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const bool list = request.route == "/account/sessions" && request.method == "GET";
  const bool others = request.route == "/account/sessions/revoke-others" && request.method == "POST";
  std::optional<std::vector<std::string>> one;
  if (!list && !others && request.method == "DELETE") one = matchRoute("/account/sessions/{}", request.route);
  if (!list && !others && !one) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, _settings);
  json::Json* account = accounts.accountOfRequest(request);
  if (!account) return refusedToken();
  const std::string clientId = text(*account, "client_id");
  json::Json* own = accounts.sessionOfRequest(request);
  // 0 stands for no session found; decimalId never yields 0, so it cannot equal an id from the
  // path.
  const long long ownId = own ? own->value("id", 0LL) : 0;

  if (list) {
    // Written before the listing is built, so the bearer's own entry already shows the current
    // time.
    if (own) (*own)["last_seen_at"] = time::formatIso8601(state.clock().wallNow());
    json::Json listed = json::Json::array();
    for (const json::Json& session : accounts.sessions()) {
      if (!liveSessionOf(session, clientId)) continue;
      const long long id = session.value("id", 0LL);
      json::Json item{{"id", id}, {"current", id == ownId}};
      for (const char* field : kListedFields) {
        // A field the record lacks is left out, not sent as null.
        if (session.contains(field)) item[field] = session[field];
      }
      listed.push_back(std::move(item));
    }
    return success(std::move(listed));
  }

  if (others) {
    int revoked = 0;
    for (json::Json& session : accounts.sessions()) {
      // Sessions revoked earlier are not counted again: with the own session, two live ones and
      // one revoked, the answer is 2, and a second call answers 0.
      if (!liveSessionOf(session, clientId) || session.value("id", 0LL) == ownId) continue;
      accounts.revoke(session);
      ++revoked;
    }
    return success(json::Json{{"revoked", revoked}});
  }

  const std::optional<long long> id = decimalId((*one)[0]);
  json::Json* session = id ? accounts.sessionById(*id) : nullptr;
  // A malformed id, an unknown one, another account's session and one already revoked all get the
  // same 404, so a repeated DELETE does too.
  if (!session || !liveSessionOf(*session, clientId)) return refusal(404, "session_not_found", "No such session");
  if (*id == ownId) return refusal(400, "current_session", "Sign out instead of revoking this device's own session");
  accounts.revoke(*session);
  return success(json::Json::object());
}

IssuedSession SessionRoutes::addSession(ServiceApiState& state, const BackendSettings& settings,
                                        const std::string& clientId, const json::Json& fields) {
  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, settings);
  // The method goes to issueSession as a string, so a value of another type falls back to
  // "password" here.
  const std::string method = fields.is_object() && fields.contains("login_method") && fields["login_method"].is_string()
                                 ? fields["login_method"].get<std::string>()
                                 : "password";
  IssuedSession issued = accounts.issueSession(clientId, method, "Test device");
  json::Json* session = accounts.sessionById(issued.sessionId);
  if (session && fields.is_object()) {
    // Applied after issuing, so the given values replace what the directory wrote. Other keys,
    // such as "revoked" or "client_id", are ignored.
    for (const char* field : kListedFields) {
      if (fields.contains(field)) (*session)[field] = fields[field];
    }
  }
  return issued;
}

// An id the directory does not know answers false, like a revoked one.
bool SessionRoutes::isSignedIn(ServiceApiState& state, const BackendSettings& settings, long long sessionId) {
  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, settings);
  const json::Json* session = accounts.sessionById(sessionId);
  return session && !session->value("revoked", false);
}

}  // namespace korvel::testing::backend
