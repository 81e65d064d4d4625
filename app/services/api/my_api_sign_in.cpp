// The sign-in side of MyAPI: options of attempt-bound requests, committing the tokens of a
// sign-in, and the device link of a signed-out device (start and poll).

#include <exception>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/my_api.h"
#include "app/services/api/refresh_cookie.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/services/session/session_store.h"
#include "app/utils/store_text.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The longest a sign-in waits for the outgoing account's diagnostics.
constexpr time::Duration kSignInHandOverWait = std::chrono::seconds(2);

// A device link lives a year at the most.
constexpr time::Duration kLongestDeviceLink = std::chrono::hours(24 * 365);

std::optional<DeviceLinkStart> parseDeviceLinkStart(const json::Json& body) {
  const json::Json* data = api_reply::dataObject(body);
  if (!data) return std::nullopt;
  std::optional<std::string> linkId = json::textMember(*data, "link_id");
  std::optional<std::string> userCode = json::textMember(*data, "user_code");
  std::optional<std::string> verifyUrl = json::textMember(*data, "verify_url");
  if (!linkId || !userCode || !verifyUrl) return std::nullopt;
  std::optional<time::Duration> expiresIn = startSecondsField(*data, "expires_in", DeviceLinkStart::kDefaultExpiresIn, kLongestDeviceLink);
  std::optional<time::Duration> interval = startSecondsField(*data, "interval", DeviceLinkStart::kDefaultInterval, kLongestDeviceLink);
  if (!expiresIn || !interval) return std::nullopt;
  return DeviceLinkStart{*linkId, *userCode, *verifyUrl, *expiresIn, *interval};
}

Task<std::optional<DeviceLinkStart>> startDeviceLinkTask(AuthenticationAttempt attempt, std::string deviceName,
                                                         std::string deviceSecret) {
  if (!attempt.isCurrent()) co_return std::nullopt;
  try {
    const json::Json body{{"device_secret", deviceSecret}, {"device_name", deviceName}};
    const http::Options options = MyAPI::_authenticationOptions(attempt);
    Future<http::Response> sent = MyAPI::_http().post(ApiEndpoint::current() + "/device-link/start", body, options);
    http::Response response = co_await sent;
    if (!attempt.isCurrent()) co_return std::nullopt;
    co_return parseDeviceLinkStart(response.data);
  } catch (...) {
    log::debug("", "device-link start: " + toolkit::async::describe(std::current_exception()));
  }
  co_return std::nullopt;
}

Task<std::string> pollDeviceLinkTask(AuthenticationAttempt attempt, std::string linkId, std::string deviceSecret) {
  static const std::string kError = "error";
  if (!attempt.isCurrent()) co_return kError;
  std::optional<http::Response> response;
  try {
    const json::Json body{{"link_id", linkId}, {"device_secret", deviceSecret}};
    const http::Options options = MyAPI::_authenticationOptions(attempt);
    Future<http::Response> sent = MyAPI::_http().post(ApiEndpoint::current() + "/device-link/poll", body, options);
    response = co_await sent;
  } catch (...) {
    log::debug("", "device-link poll: " + toolkit::async::describe(std::current_exception()));
    co_return kError;
  }
  if (!attempt.isCurrent()) co_return kError;
  const json::Json* data = api_reply::dataObject(response->data);
  if (!data) co_return kError;
  auto status = data->find("status");
  if (status == data->end() || !status->is_string()) co_return kError;
  std::string text = status->get<std::string>();
  if (text != "approved") co_return text;

  std::optional<std::string> access;
  auto accessIt = data->find("access_token");
  if (accessIt == data->end() || accessIt->is_null()) {
    access = api_reply::nonEmptyText(*data, "token");
  } else {
    access = api_reply::nonEmptyText(*data, "access_token");
  }
  if (!access) co_return kError;
  // A refresh token of another type than text is a malformed approval: nothing is adopted,
  // and the next poll asks again.
  const json::Json* refreshValue = json::presentMember(*data, "refresh_token");
  if (refreshValue != nullptr && !refreshValue->is_string()) co_return kError;
  std::optional<std::string> refresh = api_reply::nonEmptyText(*data, "refresh_token");
  if (!refresh) refresh = refreshTokenCookie(response->headers);
  if (refreshTokenTooLong(refresh)) co_return kError;  // a malformed answer adopts nothing
  bool adopted = false;
  try {
    Future<bool> adopting = MyAPI::_adoptTokens(*access, refresh, attempt);
    adopted = co_await adopting;
  } catch (...) {
    adopted = false;
  }
  co_return adopted ? text : kError;
}

Task<bool> adoptTask(std::string access, std::optional<std::string> refresh, AuthenticationAttempt attempt) {
  if (access.empty() || !attempt.isCurrent()) co_return false;
  if (refresh && refresh->empty()) refresh.reset();
  SessionStore* store = MyAPI::hooks().session;
  if (!store) {
    log::debug("SESSION", "sign-in not committed: no session store");
    co_return false;
  }
  const json::Json claims = MyAPI::_tokenClaims(access);
  const std::string owner = MyAPI::_accessTokenOwner(access);

  // Signing in to another account: the outgoing one's diagnostics leave under it first.
  const std::optional<std::string> analyticsOwner = MyAPI::trialAnalyticsOwner();
  if (MyAPI::auth() && analyticsOwner && !analyticsOwner->empty() && *analyticsOwner != owner) {
    try {
      Future<void> handing =
          toolkit::async::timeout(MyAPI::_handOverDiagnostics(), kSignInHandOverWait);
      co_await handing;
    } catch (...) {
      log::debug("SESSION", "diagnostics hand-over: " + toolkit::async::typeNameOf(std::current_exception()));
    }
    if (!attempt.isCurrent()) co_return false;
  }

  SessionCommit commit;
  commit.accessToken = access;
  commit.refreshToken = refresh;
  if (!owner.empty()) {
    commit.clientId = owner;
    auto email = claims.find("email");
    commit.record = json::Json{
        {"email", email != claims.end() && !email->is_null() ? local_stores::textForm(*email) : owner},
        {"access", access},
        {"refresh", refresh ? json::Json(*refresh) : json::Json(nullptr)},
    };
  }
  commit.isCurrent = [attempt] { return attempt.isCurrent(); };
  commit.onCommitted = [attempt, access, refresh]() mutable { MyAPI::_commitAttemptTokens(attempt, access, refresh); };

  bool committed = false;
  try {
    Future<bool> committing = store->commitSession(std::move(commit));
    committed = co_await committing;
  } catch (...) {
    log::debug("SESSION", "sign-in not committed: " + toolkit::async::describe(std::current_exception()));
    co_return false;
  }
  if (!committed || !attempt.isCurrent()) co_return false;
  if (const auto& afterSignIn = MyAPI::hooks().afterSignIn) afterSignIn();
  co_return attempt.isCurrent();
}

}  // namespace

Future<void> MyAPI::_handOverDiagnostics() {
  const std::function<Future<void>()>& handOver = hooks().handOverDiagnostics;
  return handOver ? handOver() : toolkit::async::makeReadyFuture();
}

http::Options MyAPI::_authenticationOptions(const AuthenticationAttempt& attempt) {
  http::Options options;
  options.headers = _options().headers;
  options.headers.remove("Authorization");
  AuthenticationAttempt guarded = attempt;
  options.extra[kAccountOwnerGuardMark] = CurrencyTest([guarded] { return guarded.isCurrent(); });
  return options;
}

Future<bool> MyAPI::_adoptTokens(std::string access, std::optional<std::string> refresh,
                                 AuthenticationAttempt attempt) {
  return adoptTask(std::move(access), std::move(refresh), std::move(attempt)).future();
}

void MyAPI::_commitAttemptTokens(AuthenticationAttempt& attempt, const std::string& access,
                                 const std::optional<std::string>& refresh) {
  // One step without a suspension: listeners of the revision see the new tokens, and the
  // attempt stays current across its own commit.
  AuthenticationAttempt::State& s = *attempt._state;
  s.accessToken = access;
  s.refreshToken = refresh;
  s.committed = true;
  s.completed = true;
  s.accountRevision = accountRevision().value() + 1;
  accessToken = access;
  currentRefreshToken = refresh;
  accountRevision().raise();
}

void MyAPI::_cancelAuthenticationAttempt(AuthenticationAttempt attempt) {
  // A completed attempt is never undone: its session stays.
  if (attempt.completed()) return;
  attempt.cancel();
  _clearTokensForAccountChange();
}

Future<std::optional<DeviceLinkStart>> MyAPI::startDeviceLink(AuthenticationAttempt attempt, std::string deviceName,
                                                              std::string deviceSecret) {
  return startDeviceLinkTask(std::move(attempt), std::move(deviceName), std::move(deviceSecret)).future();
}

Future<std::string> MyAPI::pollDeviceLink(AuthenticationAttempt attempt, std::string linkId,
                                          std::string deviceSecret) {
  return pollDeviceLinkTask(std::move(attempt), std::move(linkId), std::move(deviceSecret)).future();
}

std::optional<std::string> MyAPI::_refreshTokenOf(const http::Response& response) {
  if (const json::Json* data = api_reply::dataObject(response.data)) {
    if (auto token = api_reply::nonEmptyText(*data, "refresh_token")) return token;
  }
  if (auto token = api_reply::nonEmptyText(response.data, "refresh_token")) return token;
  return refreshTokenCookie(response.headers);
}

}  // namespace korvel::app
