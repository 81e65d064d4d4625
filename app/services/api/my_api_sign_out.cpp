// Leaving a session: sign-out, the tokens of an e-mail change, making room for another
// account, and account deletion.

#include <exception>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/session/session_store.h"
#include "app/utils/store_text.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {


constexpr const char* kAuthSuperseded = "auth_superseded";
// The longest a sign-out waits for the account's diagnostics.
constexpr time::Duration kSignOutHandOverWait = std::chrono::seconds(3);

// The sign-in calls' own superseded failure (AuthFailures::superseded has the same text).
DataOrFailure<> superseded() {
  return DataOrFailure<>::expected(MyAPI::tr("session_expired_sign_in_again"), kAuthSuperseded);
}

// The session as it was captured: revision, generation, access and refresh token, owner.
struct CapturedSession {
  int revision = 0;
  int generation = 0;
  std::optional<std::string> access;
  std::optional<std::string> refresh;
  std::string owner;

  // Coroutines share one capture through a pointer.
  static std::shared_ptr<const CapturedSession> now() {
    auto s = std::make_shared<CapturedSession>();
    s->revision = MyAPI::accountRevision().value();
    s->generation = MyAPI::authenticationGeneration().value();
    s->access = MyAPI::accessToken;
    s->refresh = MyAPI::currentRefreshToken;
    s->owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
    return s;
  }

  bool stillCurrent() const {
    return MyAPI::accountRevision().value() == revision && MyAPI::authenticationGeneration().value() == generation &&
           MyAPI::accessToken == access;
  }
};

// Runs an optional hook and waits for it; its failure is logged and otherwise ignored.
Task<> runQuietly(std::function<Future<void>()> hook, std::string what) {
  if (!hook) co_return;
  try {
    Future<void> done = hook();
    co_await done;
  } catch (...) {
    log::debug("", what + ": " + toolkit::async::describe(std::current_exception()));
  }
}

Task<> afterSignOut(std::string reason) {
  const auto& hook = MyAPI::hooks().afterSignOut;
  if (!hook) co_return;
  try {
    Future<void> done = hook(reason);
    co_await done;
  } catch (...) {
    log::debug("", "after sign-out (" + reason + "): " + toolkit::async::describe(std::current_exception()));
  }
}

// Removes the saved account that still holds this access token.
Task<> forgetSavedAccountFor(std::shared_ptr<const CapturedSession> session) {
  SessionStore* store = MyAPI::hooks().session;
  if (!store || !session->access || session->owner.empty()) co_return;
  IsCurrent stillCurrent = [session] { return session->stillCurrent(); };
  co_await store->forgetSession(session->owner, *session->access, std::move(stillCurrent));
}

// Deletes the stored session while it still holds exactly the captured pair.
Task<> deleteStoredSession(std::shared_ptr<const CapturedSession> session) {
  SessionStore* store = MyAPI::hooks().session;
  if (!store) co_return;
  SessionStore::Tokens tokens{{std::string(SessionStore::kAccessToken), session->access},
                              {std::string(SessionStore::kRefreshToken), session->refresh}};
  Future<void> deleting = store->deleteMatching(std::move(tokens));
  co_await deleting;
}

// A failure is logged by its type name alone (its text may name the account) and the
// tear-down goes on.
Task<> forgetDraxoIdentity() {
  std::function<Future<void>()> hook = MyAPI::hooks().forgetDraxoIdentity;
  if (!hook) co_return;
  try {
    Future<void> done = hook();
    co_await done;
  } catch (...) {
    log::debug("", "DRAXO identity not forgotten: " + toolkit::async::typeNameOf(std::current_exception()));
  }
}

// The in-memory sign-out: every attempt, scope and cache of the old session goes stale.
void dropSessionInMemory() {
  MyAPI::authenticationGeneration().raise();
  MyAPI::accessToken.reset();
  MyAPI::currentRefreshToken.reset();
  MyAPI::accountRevision().raise();
}

// Steps after the backend agreed; "auth_superseded" when the session moved on meanwhile.
Task<DataOrFailure<>> tearDown(std::shared_ptr<const CapturedSession> session, std::string reason) {
  co_await forgetSavedAccountFor(session);
  if (!session->stillCurrent()) co_return superseded();
  co_await forgetDraxoIdentity();
  if (!session->stillCurrent()) co_return superseded();
  dropSessionInMemory();
  co_await afterSignOut(reason);
  try {
    co_await deleteStoredSession(session);
  } catch (...) {
    log::debug("SESSION", "stored session not deleted: " + toolkit::async::describe(std::current_exception()));
    co_return superseded();
  }
  co_return DataOrFailure<>();
}

bool answeredSuccess(const http::Response& response) {
  const json::Json& body = response.data;
  return response.statusCode >= 200 && response.statusCode < 300 && body.is_object() &&
         body.value("status", json::Json()) == "success";
}

Task<DataOrFailure<>> logoutTask(bool retryAuth) {
  // A refresh in flight may rotate the token the request should carry.
  const auto& hooks = MyAPI::hooks();
  if (hooks.refreshInFlight && hooks.refreshInFlight() && hooks.awaitInFlightRefresh) {
    const int revision = MyAPI::accountRevision().value();
    const int generation = MyAPI::authenticationGeneration().value();
    try {
      Future<void> waiting = toolkit::async::timeout(hooks.awaitInFlightRefresh(), MyAPI::kRefreshWait);
      co_await waiting;
    } catch (...) {
    }
    if (MyAPI::accountRevision().value() != revision || MyAPI::authenticationGeneration().value() != generation) {
      co_return superseded();
    }
  }
  const std::shared_ptr<const CapturedSession> session = CapturedSession::now();
  if (!session->access) {
    // Nothing to tell the backend: only what is stored locally goes.
    DataOrFailure<> local = co_await tearDown(session, "logout");
    co_return local;
  }

  // The account's diagnostics leave under it, then its push registration ends.
  try {
    Future<void> handing =
        toolkit::async::timeout(MyAPI::_handOverDiagnostics(), kSignOutHandOverWait);
    co_await handing;
  } catch (...) {
    log::debug("SESSION", "diagnostics hand-over: " + toolkit::async::typeNameOf(std::current_exception()));
  }
  std::function<Future<void>()> beforeSignOut = MyAPI::beforeSignOutHook;
  co_await runQuietly(std::move(beforeSignOut), "sign-out hook");
  if (!session->stillCurrent()) co_return superseded();

  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    http::Options options;
    options.headers = MyAPI::_options().headers;
    options.headers.set("Authorization", "Bearer " + *session->access);
    options.extra[kAccountOwnerGuardMark] = CurrencyTest([session] { return session->stillCurrent(); });
    Future<http::Response> sent = MyAPI::_http().post(ApiEndpoint::current() + "/logout", std::monostate{}, options);
    response = co_await sent;
  } catch (...) {
    error = std::current_exception();
  }
  if (!session->stillCurrent()) co_return superseded();
  if (!error) {
    if (!answeredSuccess(*response)) {
      co_return DataOrFailure<>::failure(api_reply::message(response->data).value_or(MyAPI::tr("unexpected_error")));
    }
    DataOrFailure<> done = co_await tearDown(session, "logout");
    co_return done;
  }

  const http::HttpException* failure = http::asHttpException(error);
  if (failure && failure->statusCode() == 401 && retryAuth) {
    // The account request's refresh: a token another request rotated meanwhile serves.
    ReplayRefreshPlan plan;
    plan.authorization = "Bearer " + *session->access;
    Task<ReplayRefresh> refreshing = _refreshForReplay(&MyApiAccountClient::instance(), std::move(plan));
    const ReplayRefresh replay = co_await refreshing;
    const DataOrFailure<>& refreshed = replay.result;
    const bool sameAccount = MyAPI::accountRevision().value() == session->revision &&
                             MyAPI::authenticationGeneration().value() == session->generation &&
                             !session->owner.empty() && session->owner == MyAPI::_accessTokenOwner(MyAPI::accessToken);
    if (refreshed.isSuccess() && sameAccount) {
      DataOrFailure<> repeated = co_await logoutTask(false);
      co_return repeated;
    }
    co_return DataOrFailure<>::failure(refreshed.isSuccess() ? MyAPI::tr("unauthorized_please_try_again")
                                                             : refreshed.message().value_or(
                                                                   MyAPI::tr("unauthorized_please_try_again")),
                                       error);
  }
  co_return DataOrFailure<>::failure(MyAPI::formatErrorForUser(error), error);
}

Task<> prepareAdditionalAccountTask() {
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  // The outgoing account's diagnostics leave under it before the account changes.
  try {
    Future<void> handing = toolkit::async::timeout(MyAPI::_handOverDiagnostics(),
                                                   MyAPI::accountSwitchTelemetryWait);
    co_await handing;
  } catch (...) {
    log::debug("SESSION", "diagnostics hand-over: " + toolkit::async::typeNameOf(std::current_exception()));
  }
  if (!attempt.isCurrent()) co_return;
  const std::shared_ptr<const CapturedSession> session = CapturedSession::now();
  SessionStore* store = MyAPI::hooks().session;
  if (store && session->access && !session->owner.empty()) {
    // The outgoing account stays among the saved accounts to switch back to.
    const json::Json claims = MyAPI::_tokenClaims(*session->access);
    auto email = claims.find("email");
    json::Json record{
        {"email", email != claims.end() && !email->is_null() ? local_stores::textForm(*email) : session->owner},
        {"access", *session->access},
        {"refresh", session->refresh ? json::Json(*session->refresh) : json::Json(nullptr)},
    };
    IsCurrent attemptCurrent = [attempt] { return attempt.isCurrent(); };
    co_await store->rememberSession(session->owner, std::move(record), std::move(attemptCurrent));
  }
  if (!attempt.isCurrent()) co_return;
  co_await forgetDraxoIdentity();
  if (!attempt.isCurrent()) co_return;
  MyAPI::_clearTokensForAccountChange();
  co_await afterSignOut("add_account");
  // The store's failure to confirm the deletion reaches the caller; the app is already
  // signed out in memory.
  co_await deleteStoredSession(session);
}

Task<DataOrFailure<>> deleteAccountTask(std::optional<std::string> password, std::optional<std::string> grant) {
  // Without a password or a grant the deletion would carry no proof of the account at all.
  if (!password && !grant) co_return DataOrFailure<>::expected(MyAPI::tr("p05_confirmation_required"), "confirmation_required");
  const std::shared_ptr<const CapturedSession> session = CapturedSession::now();
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  AccountCallerRequest request;
  request.method = "POST";
  request.path = ApiEndpoint::current() + "/account/delete";
  if (grant) {
    request.data = json::Json{{"deletion_grant", *grant}};
  } else if (password) {
    request.data = json::Json{{"password", *password}};
  }
  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    Task<http::Response> sending = _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
    response = co_await sending;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (!session->stillCurrent()) co_return superseded();
    const http::HttpException* failure = http::asHttpException(error);
    if (failure && failure->response()) {
      if (auto message = api_reply::message(failure->response()->data)) {
        co_return DataOrFailure<>::failure(*message, error);
      }
    }
    if (failure && failure->statusCode()) {
      co_return DataOrFailure<>::failure(MyAPI::_getErrorMessage(*failure->statusCode()), error);
    }
    co_return DataOrFailure<>::failure(MyAPI::formatErrorForUser(error), error);
  }
  if (!session->stillCurrent()) co_return superseded();
  const json::Json& body = response->data;
  const json::Json* data = api_reply::dataObject(body);
  const bool deleted = response->statusCode == 200 && body.is_object() &&
                       (body.value("status", json::Json()) == "deleted" ||
                        body.value("deleted", json::Json()) == true ||
                        (data && data->value("deleted", json::Json()) == true));
  if (!deleted) co_return DataOrFailure<>::failure(api_reply::message(body).value_or(MyAPI::tr("unexpected_error")));
  co_await forgetSavedAccountFor(session);
  co_await forgetDraxoIdentity();
  // The account is gone on the server: the session goes whatever happened meanwhile.
  if (MyAPI::accessToken == session->access) MyAPI::_clearTokensForAccountChange();
  co_await afterSignOut("account_deleted");
  try {
    co_await deleteStoredSession(session);
  } catch (...) {
    log::debug("SESSION", "stored session not deleted: " + toolkit::async::describe(std::current_exception()));
  }
  co_return DataOrFailure<>();
}

}  // namespace

Future<DataOrFailure<>> MyAPI::logout() { return logoutTask(true).future(); }

Future<void> MyAPI::prepareAdditionalAccount() { return prepareAdditionalAccountTask().future(); }

Future<DataOrFailure<>> MyAPI::deleteAccount(std::optional<std::string> password,
                                             std::optional<std::string> deletionGrant) {
  return deleteAccountTask(std::move(password), std::move(deletionGrant)).future();
}

}  // namespace korvel::app
