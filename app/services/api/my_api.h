#pragma once

// MyAPI: the app's backend API client. One HTTP client for the process, built at first use,
// with the client's own steps around every request (reconnect-hold wait, account guard,
// refresh wait, move onto the API base, failover and hold replays; see ApiClientSteps), the
// in-memory tokens and their claim readers, the identity headers and the texts shown to
// users for failures.
//
//   http::Response r = co_await MyAPI::_http().get(ApiEndpoint::current() + "/health",
//                                                  MyAPI::_options());
//   DataOrFailure<> health = co_await MyAPI::healthCheck();
//   std::string text = MyAPI::formatErrorForUser(std::current_exception());
//
// Collaborators that live elsewhere (reconnect hold, token refresh, diagnostics, the
// translator) are reached through MyApiHooks; an unset hook does nothing. Static members
// only; runs on the app's event loop.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/call_results/account_revision.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/base_options.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

// What the client's steps and helpers ask of other subsystems.
struct MyApiHooks {
  // The reconnect hold: returns once requests to this URL may proceed.
  std::function<toolkit::async::Future<void>(const std::string& url)> reconnectHoldGate;
  // Completes when the reconnect hold is released.
  std::function<toolkit::async::Future<void>()> reconnectHoldReleased;
  // Whether the running code is inside the hold owner's own zone.
  std::function<bool()> inReconnectHoldOwnerZone;

  // Token refresh: whether one is in flight, and a wait for it (the steps bound it).
  std::function<bool()> refreshInFlight;
  std::function<toolkit::async::Future<void>()> awaitInFlightRefresh;

  // Diagnostics.
  std::function<void(const toolkit::http::RequestOptionsPtr&)> requestStarted;
  std::function<void(const toolkit::http::RequestOptionsPtr&, const std::optional<toolkit::http::Response>&,
                     const std::exception_ptr&)>
      requestFinished;
  std::function<void(const toolkit::http::RequestOptionsPtr&)> deferAuthRetry;
  std::function<void(const toolkit::http::RequestOptionsPtr&, const toolkit::http::HttpException&,
                     const std::string& originClass)>
      attemptFailed;
  // The "Date" and "Age" headers of an answer.
  std::function<void(const std::string& date, const std::optional<std::string>& age)> observeHttpDate;

  // Translation of a key into the user's language; unset: the key itself.
  std::function<std::string(std::string_view key)> translate;
  // The analytics device id for login approval.
  std::function<toolkit::async::Future<std::string>()> deviceIdForLoginApproval;
  // The clock that token expiry is read against; unset: the system clock.
  const time::Clock* clock = nullptr;
};

// A sign-in attempt that later attempts, sign-outs and token changes supersede.
class AuthenticationAttempt {
 public:
  AuthenticationAttempt(int generation, int accountRevision, std::optional<std::string> accessToken)
      : _generation(generation), _accountRevision(accountRevision), _accessToken(std::move(accessToken)) {}

  bool isCurrent() const;
  void cancel();
  void complete();
  bool completed() const { return _completed; }
  bool cancelled() const { return _cancelled; }
  int generation() const { return _generation; }

 private:
  int _generation;
  int _accountRevision;
  std::optional<std::string> _accessToken;
  bool _completed = false;
  bool _cancelled = false;
};

class MyAPI {
 public:
  static constexpr time::Duration kConnectTimeout = std::chrono::seconds(10);
  static constexpr time::Duration kSendTimeout = std::chrono::seconds(30);
  static constexpr time::Duration kReceiveTimeout = std::chrono::seconds(30);
  // The longest a request waits for a token refresh in flight.
  static constexpr time::Duration kRefreshWait = std::chrono::seconds(4);
  static constexpr time::Duration deviceIdWait = std::chrono::seconds(1);
  static constexpr std::string_view kPlatform = "windows";

  // The HTTP client, built at first use with the client's steps installed.
  static const toolkit::http::HttpClient& _http();
  // The shared public options: JSON content type, platform and identity headers.
  static const toolkit::http::Options& _options();
  static MyApiHooks& hooks();
  // Forgets the client, the shared options, the tokens and the hooks (tests, a new world).
  static void reset();

  // In-memory tokens.
  static std::optional<std::string> accessToken;
  static std::optional<std::string> currentRefreshToken;

  static bool auth() { return accessToken.has_value(); }
  // The "exp" claim of a three-part token (default: accessToken) as a UTC instant.
  static std::optional<time::WallTime> accessTokenExpiry(const std::optional<std::string>& token = std::nullopt);
  static bool accessTokenLapsed();
  // The "client_id" claim as text; empty when absent or unreadable.
  static std::string _accessTokenOwner(const std::optional<std::string>& token);

  // Sets the identity headers with non-empty values on the client and the shared options.
  static void applyClientIdentity();
  // GET "<current base>/health".
  static toolkit::async::Future<DataOrFailure<>> healthCheck();
  // A fresh transport for the client; the old one's pooled connections are closed.
  static void dropPooledConnections();
  // {"X-Device-ID": id} or an empty map, waiting at most deviceIdWait.
  static toolkit::async::Future<toolkit::http::Headers> _deviceIdHeader();

  // Texts for users (translated keys).
  static std::string formatErrorForUser(const std::exception_ptr& error);
  static std::string formatErrorForUser(const toolkit::http::HttpException& error);
  static std::string _getErrorMessage(int status, bool isCheckPassword = false);
  static std::string _formatErrorMessage(std::string_view text);
  static bool _isApiError(const json::Json& body);
  static bool _isApiError(const std::string& body);
  static std::string tr(std::string_view key);

  // Sign-in and account hooks, set once by the root state.
  static std::function<toolkit::async::Future<void>()> beforeSignOutHook;
  static std::function<toolkit::async::Future<void>()> afterAccountSwitchHook;
  static std::function<toolkit::async::Future<std::optional<std::string>>()> loginApprovalPushToken;

  // Raised by one on every change of the signed-in account or its session.
  static AccountRevision& accountRevision();
  // Raised by each new sign-in attempt and by sign-out.
  static AuthenticationGeneration& authenticationGeneration();
  // A new sign-in attempt; it supersedes the earlier ones.
  static AuthenticationAttempt beginAuthenticationAttempt();
  // The tokens of a completed sign-in; raises the account revision.
  static void _adoptTokens(std::string access, std::optional<std::string> refresh);
  // Forgets the in-memory tokens and raises the account revision (a cancelled sign-in, an
  // additional account, account deletion).
  static void _clearTokensForAccountChange();
};

}  // namespace korvel::app
