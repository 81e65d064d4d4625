#pragma once

// TokenRefresh: keeps the signed-in session alive. It exchanges the refresh token for new
// tokens on POST "<base>/refresh-token", keeps at most one exchange on the wire per account
// and token (callers of the same key join it; a refresh started while another of the same
// account runs waits for it and is served when that one rotated the token), writes the new
// tokens through the session store before adopting them, and ends the session when the
// server refused it.
//
//   TokenRefresh::setContext({.session = &store});
//   TokenRefresh::install();                         // the account request's 401 refresh
//   DataOrFailure<> r = co_await TokenRefresh::refreshToken(scope.currencyTest());
//   RefreshResult full = co_await TokenRefresh::refreshTokenWithOutcome();
//
// Every wait is followed by a new test of the revision, generation and token, so a
// sign-out or account switch during a refresh leaves the new state untouched. Static
// members; runs on the app's event loop without locks.

#include <functional>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

class SessionStore;

// What a refresh ended with, for callers that retry on their own.
enum class RefreshOutcome {
  failed,        // default
  refreshed,     // new tokens adopted, or already rotated by another refresh
  sessionEnded,  // refused by the server, or no refresh token: stop
  unreachable,   // no usable answer: a later retry may work
};

struct RefreshResult {
  DataOrFailure<> result;
  RefreshOutcome outcome = RefreshOutcome::failed;
};

// (account revision, authentication generation, access token) when a refresh was asked for.
struct RefreshKey {
  int revision = 0;
  int generation = 0;
  std::optional<std::string> token;
  friend bool operator==(const RefreshKey&, const RefreshKey&) = default;
};

struct TokenRefreshContext {
  // The one session store; a refresh without one cannot store and fails.
  SessionStore* session = nullptr;
  // Forgets the remembered tunnel wish (reason "session_expired"); unset: nothing.
  std::function<void(const std::string& reason)> forgetTunnelWish;
  // Clears the service configuration cache; unset: the process's cache.
  std::function<toolkit::async::Future<void>()> clearServiceConfiguration;
  // Records a diagnostic event; unset: nothing.
  std::function<void(const std::string& event, const json::Json& fields)> recordDiagnostic;
  // The clock token expiry is read against; unset: MyAPI's.
  const time::Clock* clock = nullptr;
};

class TokenRefresh {
 public:
  static constexpr time::Duration kSendTimeout = std::chrono::seconds(10);
  static constexpr time::Duration kReceiveTimeout = std::chrono::seconds(12);
  static constexpr time::Duration kInFlightWait = std::chrono::seconds(4);
  static constexpr time::Duration kKeepFreshWindow = std::chrono::seconds(120);
  static constexpr time::Duration kKeepFreshSpacing = std::chrono::seconds(30);
  static constexpr time::Duration kEnsureFreshWindow = std::chrono::seconds(60);

  static void setContext(TokenRefreshContext context);
  static const TokenRefreshContext& context();
  // Puts refreshToken and _alreadyRotatedSince behind the account request's hooks.
  static void install();
  // Tokens issued by another call (an e-mail change) replace `from`: a refresh in flight for
  // it now belongs to `to`.
  static void moveInFlightKey(const std::string& from, const std::string& to);
  // Forgets the context and all refresh state (tests, a new world).
  static void reset();

  // Success when a valid new (or already rotated) access token is held.
  static toolkit::async::Future<DataOrFailure<>> refreshToken(CurrencyTest isCurrent = {});
  static toolkit::async::Future<RefreshResult> refreshTokenWithOutcome(CurrencyTest isCurrent = {});
  // Waits at most 4 s for a refresh of the current account that is in flight.
  static toolkit::async::Future<void> awaitInFlightRefresh();
  static bool refreshInFlight();
  // Refreshes when the access token expires within 120 s (at most every 30 s, back-off open).
  static toolkit::async::Future<void> keepTokenFresh();
  static void clearLastKeepFreshAttempt();
  // Refreshes when the access token expires within 60 s; AccountRequestSuperseded when the
  // caller is no longer current.
  static toolkit::async::Future<void> ensureFreshToken(CurrencyTest isCurrent = {});
  // Loads the stored tokens when none are held.
  static toolkit::async::Future<void> restoreSession();
  static std::optional<int> sessionRestoredRevision();
  // Nothing to do on this platform: true at once.
  static toolkit::async::Future<bool> syncLinuxDaemonSession();

  static bool sessionRefusedByApi(const toolkit::http::HttpException& failure,
                                  const std::optional<std::string>& refreshTokenSent);
  static bool isUnexpiredRefreshJwt(const std::optional<std::string>& token);
  static std::optional<DataOrFailure<>> _alreadyRotatedSince(const std::optional<std::string>& authorization);
  static bool _rotatedWhileWaiting(const RefreshKey& key);
  static std::optional<std::string> _extractRefreshToken(const toolkit::http::Response& response);
  static json::Json _savedClaims(const std::optional<std::string>& token);
  // Ends the session when a token is held in memory (see the source).
  static toolkit::async::Future<void> _expireSession();

  static std::optional<std::string> lastIssuedAccessToken();
  static std::optional<RefreshKey> inFlightRefreshKey();

 private:
  struct ReadToken {
    bool storageFailed = false;
    std::optional<std::string> token;
  };
  struct Exchange;

  static toolkit::async::Task<RefreshResult> runRefresh(RefreshKey key, std::optional<toolkit::async::Future<RefreshResult>> previous,
                                                        std::optional<RefreshKey> previousKey, CurrencyTest caller,
                                                        std::uint64_t serial);
  static toolkit::async::Task<DataOrFailure<>> refreshTokenOnce(CurrencyTest caller, std::shared_ptr<RefreshOutcome> outcome);
  static toolkit::async::Task<ReadToken> _readRefreshToken();
  static toolkit::async::Task<> expireTask();
  static toolkit::async::Task<> expireQuietly();
  static toolkit::async::Task<> awaitTask();
  static toolkit::async::Task<> keepFreshTask();
  static toolkit::async::Task<> ensureFreshTask(CurrencyTest isCurrent);
  static toolkit::async::Task<> restoreTask();
};

}  // namespace korvel::app
