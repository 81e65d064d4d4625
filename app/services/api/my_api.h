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

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/localization/app_texts.h"
#include "app/services/api/account_session.h"
#include "app/services/api/device_link_start.h"
#include "app/services/call_results/account_revision.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/base_options.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/interceptor.h"

namespace korvel::app {

class SessionStore;
class SpeedServerClock;
struct ServiceCall;
struct AccountDeletionConfirmation;
struct AccountDeletionSession;

// The text a share request shows for a refused status, given the unwrapped body (null when
// there is none); none: the body's "message" or the status's text.
using ShareStatusText = std::function<std::optional<std::string>(int status, const json::Json& body)>;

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

  // Translation of a key into the user's language; unset: the key itself. It stands for the
  // app's texts lookup (setAppTexts), which MyAPI::tr reads.
  AppTextsHook translate;
  // The code of the app's language ("de"), sent as "Accept-Language"; unset: "en".
  std::function<std::string()> languageCode;
  // The analytics device id for login approval.
  std::function<toolkit::async::Future<std::string>()> deviceIdForLoginApproval;
  // The clock that token expiry is read against; unset: the system clock.
  const time::Clock* clock = nullptr;

  // Sign-in and sign-out.
  // The one session store; without it no sign-in can be committed (it fails).
  SessionStore* session = nullptr;
  // The token refresh's key in flight names `from`: it is moved to `to` (new tokens after
  // an e-mail change). Unset: nothing.
  std::function<void(const std::string& from, const std::string& to)> moveRefreshInFlight;
  // Forgets the signed-in account's Draxo identity and caches before sign-out clears the
  // session. Unset: nothing.
  std::function<toolkit::async::Future<void>()> forgetDraxoIdentity;
  // Hands the outgoing account's diagnostics over before the signed-in account changes (a
  // sign-in to another account, a sign-out, an additional account). Unset: nothing.
  std::function<toolkit::async::Future<void>()> handOverDiagnostics;
  // After the in-memory sign-out: forgets the desired VPN state with the reason ("logout",
  // "add_account", "account_deleted"), drops the auto-restore, clears the service
  // configuration cache. Unset: nothing.
  std::function<toolkit::async::Future<void>(const std::string& reason)> afterSignOut;
  // After a sign-in was committed: clears the service configuration cache. Unset: nothing.
  std::function<void()> afterSignIn;

  // The test drive's header step, the client's second interceptor; read when the client is
  // built. Null: the client has only its own steps.
  std::shared_ptr<toolkit::http::Interceptor> testDriveHeaders;
};

// A sign-in attempt that later attempts, sign-outs and token changes supersede. Copies are
// the same attempt: cancelling or completing one copy is seen through every other.
class AuthenticationAttempt {
 public:
  AuthenticationAttempt(int generation, int accountRevision, std::optional<std::string> accessToken);

  // Not cancelled, still the latest attempt, the same account revision and access token.
  bool isCurrent() const;
  // Cancels an attempt that is neither completed nor cancelled.
  void cancel();
  // Marks a current attempt completed.
  void complete();
  bool completed() const { return _state->completed; }
  bool cancelled() const { return _state->cancelled; }
  // The attempt's own tokens were committed (a committed attempt is completed).
  bool committed() const { return _state->committed; }
  int generation() const { return _state->generation; }
  // The account revision the attempt belongs to: the one at its begin, the new one after
  // its commit.
  int revision() const { return _state->accountRevision; }
  // The access token at begin; the committed one after the commit.
  const std::optional<std::string>& accessToken() const { return _state->accessToken; }
  // None until the commit; then the committed refresh token (none when there was none).
  const std::optional<std::string>& refreshToken() const { return _state->refreshToken; }

  friend bool operator==(const AuthenticationAttempt& a, const AuthenticationAttempt& b) {
    return a._state == b._state;
  }

 private:
  friend class MyAPI;
  struct State {
    int generation;
    int accountRevision;
    std::optional<std::string> accessToken;
    bool completed = false;
    bool cancelled = false;
    bool committed = false;
    std::optional<std::string> refreshToken{};
  };
  std::shared_ptr<State> _state;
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
  // How much text from an answer's body a failure text carries (the health check's
  // unexpected body, the refresh's server message): the start-up logs these texts.
  static constexpr std::size_t kAnswerTextShown = 256;

  // The HTTP client, built at first use with the client's steps installed.
  static const toolkit::http::HttpClient& _http();
  // The shared public options: JSON content type, platform and identity headers.
  static const toolkit::http::Options& _options();
  static MyApiHooks& hooks();
  // Forgets the client, the shared options, the tokens and the hooks (tests, a new world).
  static void reset();
  // Forgets the HTTP client only (the tokens and the hooks stay): the next request builds a
  // new one on the current endpoint context, so a transport made on an earlier run's loop
  // is not used again.
  static void dropHttpClient();
  // The speed tests' server clock, fed by the response step; made at first use on the
  // hooks' clock (unset: the machine's).
  static SpeedServerClock& _speedClock();

  // In-memory tokens.
  static std::optional<std::string> accessToken;
  static std::optional<std::string> currentRefreshToken;

  static bool auth() { return accessToken.has_value(); }
  // An access token is held and it is not empty: the signed-in test of the home screen and the
  // notices.
  static bool hasAccessToken() { return accessToken.has_value() && !accessToken->empty(); }
  // The signed-in account's access token for the free test drive's calls, read fresh on each
  // call; none while signed out.
  static std::optional<std::string> nopayAccessToken() { return accessToken; }
  // The owner analytics events of the signed-in account go under: the access token's owner
  // while signed in (until the account info caches one per account revision); none when
  // signed out or without owner.
  static std::optional<std::string> trialAnalyticsOwner();
  // The account's "client_id" from a trial-offer answer: the analytics owner while the
  // account revision stays the one it was remembered under (empty: forgotten).
  static void rememberTrialAnalyticsOwner(std::string clientId);

  // The Draxo port of a service (my_api_draxo_ports.cpp). setDraxoPortOverride trims both
  // texts; an empty id does nothing; a value other than "22" becomes the service's port
  // override (sent with the next Draxo requests), none, empty or "22" removes it.
  static void setDraxoPortOverride(std::string serviceId, std::optional<std::string> port);
  static std::optional<std::string> draxoPortOverride(const std::string& serviceId);
  // Whether the backend said the service's Draxo node listens only on port 22: ids beginning
  // "free:" fall back to "free", every id to the default; false while nothing is known.
  static bool isDraxoOnlyPort22(const std::string& serviceId);
  static void _forgetDraxoPorts();
  // The "exp" claim of a three-part token (default: accessToken) as a UTC instant.
  static std::optional<time::WallTime> accessTokenExpiry(const std::optional<std::string>& token = std::nullopt);
  static bool accessTokenLapsed();
  // The "client_id" claim as text; empty when absent or unreadable.
  static std::string _accessTokenOwner(const std::optional<std::string>& token);
  // The claims of a token as an object; an empty object when it is malformed.
  static json::Json _tokenClaims(const std::string& token);
  // The refresh token of a sign-in answer: the body's "data"."refresh_token", else its
  // top-level "refresh_token", else a "refresh_token" cookie; none when empty or absent.
  static std::optional<std::string> _refreshTokenOf(const toolkit::http::Response& response);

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
  // The app's language code from the hooks; "en" while unset or empty.
  static std::string languageCode();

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

  // The options every request of an attempt is sent with: the shared headers, no
  // Authorization, and an owner guard answering the attempt's isCurrent.
  static toolkit::http::Options _authenticationOptions(const AuthenticationAttempt& attempt);
  // Commits the tokens of a sign-in for the attempt through the session store; on success
  // the in-memory tokens change and the account revision is raised, and the attempt is
  // completed (and stays current). False when the access token is empty, the attempt is
  // not current, there is no session store or the store did not keep the tokens.
  static toolkit::async::Future<bool> _adoptTokens(std::string access, std::optional<std::string> refresh,
                                                   AuthenticationAttempt attempt);
  // The session store confirmed the attempt's tokens: in one step the attempt takes them
  // and is completed, the in-memory tokens change and the account revision is raised.
  static void _commitAttemptTokens(AuthenticationAttempt& attempt, const std::string& access,
                                   const std::optional<std::string>& refresh);
  // Cancels an attempt that is not completed, forgets the in-memory tokens and raises the
  // account revision; a completed attempt keeps its session.
  static void _cancelAuthenticationAttempt(AuthenticationAttempt attempt);
  // The diagnostics hand-over of the hooks; ready at once while unset.
  static toolkit::async::Future<void> _handOverDiagnostics();

  // Device links of a signed-out device (QR sign-in).
  // POST "/device-link/start"; none when the attempt is or becomes stale, the reply is
  // malformed or anything fails.
  static toolkit::async::Future<std::optional<DeviceLinkStart>> startDeviceLink(AuthenticationAttempt attempt,
                                                                                std::string deviceName,
                                                                                std::string deviceSecret);
  // POST "/device-link/poll": "approved" once the tokens are committed for the attempt, the
  // server's status text otherwise ("pending", "denied", "expired", ...), "error" when the
  // attempt is stale, the status is not a text or anything fails.
  static toolkit::async::Future<std::string> pollDeviceLink(AuthenticationAttempt attempt, std::string linkId,
                                                            std::string deviceSecret);
  // GET "/login-approval/pending": the codes of the pending login approvals, in list order.
  static toolkit::async::Future<DataOrFailure<std::vector<std::string>>> loginApprovalPending();

  // Account sessions (refreshes the access token first; a failed refresh is the failure).
  static toolkit::async::Future<DataOrFailure<std::vector<AccountSession>>> getAccountSessions();
  // DELETE "/account/sessions/<id>"; a failure carries the server's message.
  static toolkit::async::Future<DataOrFailure<>> revokeAccountSession(std::int64_t id);
  // POST "/account/sessions/revoke-others": the number of sessions signed out.
  static toolkit::async::Future<DataOrFailure<int>> revokeOtherAccountSessions();

  // Signs out: POST "/logout"; only once the server agreed, the in-memory session goes
  // (generation and revision raised, tokens dropped) and the stored one is deleted. A
  // sign-in or another change meanwhile gives the failure "auth_superseded".
  static toolkit::async::Future<DataOrFailure<>> logout();
  // The tokens issued after an e-mail change (app/services/email_change/): the same account,
  // so the revision stays. Committed through the session store while the revision,
  // generation and token are the ones at the call; true when they are now the session's. A
  // token of another owner, a sign-out or switch meanwhile, or a failed commit: false, and
  // the session is as it was.
  static toolkit::async::Future<bool> adoptEmailChangeTokens(std::string access, std::optional<std::string> refresh);
  // The one transport of the e-mail change calls (app/services/email_change/): `method`
  // "<base>/account/email-change<path>" with the bearer, one refresh and one repeat after a
  // 401 that names no reason. The reply's body (null when there is none) and status (none:
  // no reply, or the request was superseded).
  static toolkit::async::Future<std::pair<json::Json, std::optional<int>>> emailChangeCall(
      std::string method, std::string path, std::optional<json::Json> data = std::nullopt);
  // Before another account signs in: the current one stays saved, the app is signed out.
  static toolkit::async::Future<void> prepareAdditionalAccount();
  // POST "/account/delete" with {"password"} or {"deletion_grant"}; once the server
  // confirmed it, the in-memory tokens go, the revision is raised and the stored session is
  // deleted. Without either it sends nothing ("confirmation_required"): a deletion always
  // carries a proof of the account.
  static toolkit::async::Future<DataOrFailure<>> deleteAccount(std::optional<std::string> password = std::nullopt,
                                                               std::optional<std::string> deletionGrant = std::nullopt);
  // The deletion with the proof the capability's mode needs, bound to the deletion session:
  // POST "/account/delete" with {"password"}, {"deletion_grant"} or no body; once the server
  // confirmed it, the account is torn down on this device. Failures carry the deletion error
  // codes (app/services/account_deletion/, where this is defined).
  static toolkit::async::Future<DataOrFailure<>> deleteAccount(const AccountDeletionConfirmation& capability,
                                                               const AccountDeletionSession& session,
                                                               std::optional<std::string> password,
                                                               std::optional<std::string> deletionGrant);

  // Sign-in with the identity provider in the browser (app/services/google_sign_in/):
  // POST "/oauth/google/desktop" {"code", "redirect_uri", "code_verifier", "language"} with
  // the attempt's options; the answer's tokens are committed for the attempt.
  static toolkit::async::Future<DataOrFailure<>> googleDesktopAuth(AuthenticationAttempt attempt, std::string code,
                                                                   std::string codeVerifier, std::string redirectUri);

  // Saved accounts and switching between them (app/services/saved_accounts/). A switch
  // step's label goes to the optional recorder.
  using SwitchStepMark = std::function<void(const std::string& label)>;
  static constexpr time::Duration accountSwitchStatusTimeout = std::chrono::seconds(3);
  static constexpr time::Duration accountSwitchStopTimeout = std::chrono::seconds(20);
  static constexpr time::Duration accountSwitchTelemetryWait = std::chrono::seconds(2);
  // {"id", "email", "current": "true"/"false"} per saved account, in stored order, after
  // saving the current one.
  static toolkit::async::Future<std::vector<std::map<std::string, std::string>>> savedAccounts();
  // The saved accounts object; empty when missing or malformed.
  static toolkit::async::Future<json::Json> _savedSessions();
  static toolkit::async::Future<void> _rememberCurrentAccount();
  // Switches to a saved account (the tunnel already stopped); fails with FormatException
  // "Sign in again" when it has no usable saved tokens.
  static toolkit::async::Future<void> selectSavedAccount(std::string clientId, SwitchStepMark mark = nullptr);
  static toolkit::async::Future<void> afterAdditionalAccount();
  static void _afterAccountSwitch();
  // Stops the tunnel before a switch; fails with AccountSwitchVpnStopException.
  static toolkit::async::Future<void> disconnectForAccountSwitch(SwitchStepMark mark = nullptr);
  static toolkit::async::Future<void> _stopForAccountSwitch();

  // The bearer request of the sharing, referral, device-link and login-approval calls
  // (defined in app/services/sharing/share_request.cpp, which documents it): the unwrapped
  // body of a 2xx answer (null when there is none), or the failure with the call's texts.
  static toolkit::async::Task<DataOrFailure<json::Json>> _shareRequest(ServiceCall call,
                                                                       ShareStatusText statusFailure = {});
};

}  // namespace korvel::app
