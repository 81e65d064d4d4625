#include "app/services/token_refresh/token_refresh.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <utility>

#include "app/services/api/api_client_steps.h"
#include "app/services/api/my_api.h"
#include "app/services/api/refresh_cookie.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/session/session_store.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

struct State {
  TokenRefreshContext context;
  std::optional<Future<RefreshResult>> inFlight;
  std::optional<RefreshKey> inFlightKey;
  CurrencyTest inFlightCaller;
  bool inFlightCallerSet = false;
  std::uint64_t serial = 0;
  std::optional<std::string> lastIssued;
  std::optional<time::MonoTime> lastKeepFreshAttempt;
  std::optional<int> restoredRevision;
};

State& state() {
  static State s;
  return s;
}

const time::Clock& clock() {
  if (state().context.clock) return *state().context.clock;
  if (MyAPI::hooks().clock) return *MyAPI::hooks().clock;
  return time::SystemClock::instance();
}

int revision() { return MyAPI::accountRevision().value(); }
int generation() { return MyAPI::authenticationGeneration().value(); }
RefreshKey currentKey() { return {revision(), generation(), MyAPI::accessToken}; }
bool passes(const CurrencyTest& test) { return !test || test(); }

DataOrFailure<> unauthorized() { return DataOrFailure<>::expected(MyAPI::tr("unauthorized_please_try_again")); }

std::optional<std::string> textAt(const json::Json& object, const char* name) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The body of an answer as JSON: a text that looks like an object is decoded; a decoding
// failure keeps the text.
json::Json bodyOf(const http::Response& response) {
  if (!response.data.is_null() && !response.data.is_string()) return response.data;
  const std::string& text = response.data.is_string() ? response.data.get_ref<const std::string&>() : response.body;
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{') {
    json::Result<json::Json> parsed = json::parse(text);
    if (parsed.ok()) return parsed.value();
  }
  return json::Json(text);
}

}  // namespace

// What one exchange captured when it began.
struct TokenRefresh::Exchange {
  int revision = 0;
  int generation = 0;
  std::optional<std::string> token;
  std::string owner;
  CurrencyTest caller;

  bool accountTest() const { return revision == ::korvel::app::revision() && generation == ::korvel::app::generation() && MyAPI::accessToken == token; }
  bool fullTest() const { return accountTest() && passes(caller); }
};

void TokenRefresh::setContext(TokenRefreshContext context) { state().context = std::move(context); }
const TokenRefreshContext& TokenRefresh::context() { return state().context; }

void TokenRefresh::install() {
  MyApiAccountClient& client = MyApiAccountClient::instance();
  client.refreshHook = [](CurrencyTest isCurrent) { return refreshToken(std::move(isCurrent)); };
  client.alreadyRotatedHook = [](const std::optional<std::string>& authorization) {
    return _alreadyRotatedSince(authorization);
  };
  MyApiHooks& hooks = MyAPI::hooks();
  hooks.refreshInFlight = [] { return refreshInFlight(); };
  hooks.awaitInFlightRefresh = [] { return awaitInFlightRefresh(); };
  hooks.moveRefreshInFlight = [](const std::string& from, const std::string& to) { moveInFlightKey(from, to); };
}

void TokenRefresh::moveInFlightKey(const std::string& from, const std::string& to) {
  State& s = state();
  if (s.inFlightKey && s.inFlightKey->token == from) s.inFlightKey->token = to;
}

void TokenRefresh::reset() { state() = State{}; }

std::optional<std::string> TokenRefresh::lastIssuedAccessToken() { return state().lastIssued; }
std::optional<RefreshKey> TokenRefresh::inFlightRefreshKey() { return state().inFlightKey; }
std::optional<int> TokenRefresh::sessionRestoredRevision() { return state().restoredRevision; }
void TokenRefresh::clearLastKeepFreshAttempt() { state().lastKeepFreshAttempt.reset(); }

bool TokenRefresh::refreshInFlight() {
  const State& s = state();
  return s.inFlight && s.inFlightKey && s.inFlightKey->revision == revision() &&
         s.inFlightKey->generation == generation();
}

Future<DataOrFailure<>> TokenRefresh::refreshToken(CurrencyTest isCurrent) {
  return refreshTokenWithOutcome(std::move(isCurrent)).then([](const RefreshResult& r) { return r.result; });
}

Future<RefreshResult> TokenRefresh::refreshTokenWithOutcome(CurrencyTest isCurrent) {
  State& s = state();
  const RefreshKey key = currentKey();
  std::optional<Future<RefreshResult>> previous = s.inFlight;
  std::optional<RefreshKey> previousKey = s.inFlightKey;

  CurrencyTest caller;
  if (isCurrent) {
    AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    caller = [scope, isCurrent = std::move(isCurrent)] { return scope.isCurrent() && isCurrent(); };
    if (!caller()) return toolkit::async::makeReadyFuture(RefreshResult{unauthorized(), RefreshOutcome::failed});
  }
  // A caller test is a new object for every call, so only callers without one join.
  if (previous && previousKey == key && !caller && !s.inFlightCaller) return *previous;

  const std::uint64_t serial = ++s.serial;
  s.inFlightKey = key;
  s.inFlightCaller = caller;
  Task<RefreshResult> task = runRefresh(key, previous, previousKey, caller, serial);
  if (task.isReady()) {
    if (s.serial == serial) s.inFlight.reset();
  } else {
    s.inFlight = task.future();
  }
  return task.future();
}

Task<RefreshResult> TokenRefresh::runRefresh(RefreshKey key, std::optional<Future<RefreshResult>> previous,
                                             std::optional<RefreshKey> previousKey, CurrencyTest caller,
                                             std::uint64_t serial) {
  auto outcome = std::make_shared<RefreshOutcome>(RefreshOutcome::failed);
  std::optional<DataOrFailure<>> result;
  if (previous && previousKey && previousKey->revision == key.revision && previousKey->generation == key.generation) {
    bool succeeded = false;
    try {
      RefreshResult earlier = co_await *previous;
      succeeded = earlier.result.isSuccess();
    } catch (...) {
    }
    const bool rotated = succeeded || (MyAPI::accessToken && MyAPI::accessToken == state().lastIssued);
    if (rotated && _rotatedWhileWaiting(key) && passes(caller)) {
      *outcome = RefreshOutcome::refreshed;
      result = DataOrFailure<>();
    }
  }
  if (!result) {
    const bool sameAccount = key.revision == revision() && key.generation == generation();
    const std::string keyOwner = MyAPI::_accessTokenOwner(key.token);
    const bool sameToken = key.token == MyAPI::accessToken ||
                           (!keyOwner.empty() && keyOwner == MyAPI::_accessTokenOwner(MyAPI::accessToken));
    if (sameAccount && sameToken && passes(caller)) {
      result = co_await refreshTokenOnce(caller, outcome);
    } else {
      result = unauthorized();
    }
  }
  State& s = state();
  if (result->isSuccess()) s.lastIssued = MyAPI::accessToken;
  if (s.serial == serial) s.inFlight.reset();
  co_return RefreshResult{*result, *outcome};
}

Task<DataOrFailure<>> TokenRefresh::refreshTokenOnce(CurrencyTest caller, std::shared_ptr<RefreshOutcome> outcome) {
  auto ex = std::make_shared<Exchange>();
  ex->revision = revision();
  ex->generation = generation();
  ex->token = MyAPI::accessToken;
  ex->owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  ex->caller = std::move(caller);
  if (!ex->fullTest()) co_return unauthorized();

  std::optional<std::string> sent;
  std::optional<std::string> requestUrl;
  std::exception_ptr error;
  try {
    ReadToken read = co_await _readRefreshToken();
    if (!ex->fullTest()) co_return unauthorized();
    if (!read.token) {
      if (read.storageFailed) co_return DataOrFailure<>::failure(MyAPI::tr("unexpected_error"));
      *outcome = RefreshOutcome::sessionEnded;
      if (ex->token) {
        if (ex->fullTest()) co_await expireQuietly();
        co_return DataOrFailure<>::failure(MyAPI::tr("session_expired_sign_in_again"));
      }
      co_return DataOrFailure<>::expected(MyAPI::tr("session_expired_sign_in_again"), "not_signed_in");
    }
    sent = read.token;

    http::Options options;
    options.headers.set("Content-Type", "application/json");
    options.headers.set("Cookie", "refresh_token=" + *sent);
    if (MyAPI::accessToken) options.headers.set("Authorization", "Bearer " + *MyAPI::accessToken);
    options.sendTimeout = kSendTimeout;
    options.receiveTimeout = kReceiveTimeout;
    options.extra[kAccountOwnerGuardMark] = CurrencyTest([ex] { return ex->fullTest(); });
    options.extra[kRefreshSuccessOwnerGuardMark] = std::function<bool()>([ex] { return ex->accountTest(); });
    requestUrl = ApiEndpoint::current() + "/refresh-token";
    http::Response response = co_await MyAPI::_http().post(*requestUrl, std::monostate{}, options);
    const json::Json body = bodyOf(response);

    // The new refresh token: the body's, else the cookie's, else the one sent stays in use.
    const auto data = body.is_object() ? body.find("data") : body.end();
    std::optional<std::string> refresh = data != body.end() ? textAt(*data, "refresh_token") : std::nullopt;
    if (!refresh) refresh = textAt(body, "refresh_token");
    if (!refresh) refresh = _extractRefreshToken(response);
    const bool success = response.statusCode == 200 && textAt(body, "status") == "success" &&
                         body.contains("data") && textAt(body["data"], "access_token").has_value() &&
                         !refreshTokenTooLong(refresh);
    if (!success) {
      if (!body.is_object()) *outcome = RefreshOutcome::unreachable;
      // The server's text, as long as a failure text (and the start-up log line) may be.
      const std::optional<std::string> message = textAt(body, "message");
      co_return DataOrFailure<>::failure(message ? std::string(text::utf8PrefixWithin(*message, MyAPI::kAnswerTextShown))
                                                 : MyAPI::tr("unexpected_error"));
    }
    if (!ex->accountTest()) co_return unauthorized();
    const std::string access = *textAt(body["data"], "access_token");
    if (!ex->owner.empty() && ex->owner != MyAPI::_accessTokenOwner(access)) {
      co_return DataOrFailure<>::failure(MyAPI::tr("unauthorized_please_try_again"));
    }
    if (!refresh) refresh = sent;
    const json::Json claims = _savedClaims(access);

    SessionStore* store = state().context.session;
    if (!store) co_return unauthorized();
    SessionCommit commit;
    commit.accessToken = access;
    commit.refreshToken = refresh;
    commit.clientId = textAt(claims, "client_id");
    json::Json record = json::Json::object();
    record["email"] = textAt(claims, "email").value_or(ex->owner);
    record["access"] = access;
    record["refresh"] = *refresh;
    commit.record = std::move(record);
    commit.isCurrent = [ex] { return ex->accountTest(); };
    const RefreshKey captured{ex->revision, ex->generation, ex->token};
    commit.onCommitted = [ex, captured, access, refresh, outcome] {
      State& s = state();
      if (s.inFlightKey == captured) s.inFlightKey = RefreshKey{captured.revision, captured.generation, access};
      ex->token = access;
      MyAPI::accessToken = access;
      s.lastIssued = access;
      MyAPI::currentRefreshToken = refresh;
      *outcome = RefreshOutcome::refreshed;
    };
    const bool stored = co_await store->commitSession(std::move(commit));
    if (stored && ex->accountTest()) {
      co_await syncLinuxDaemonSession();
      if (ex->fullTest()) co_return DataOrFailure<>();
    }
    co_return unauthorized();
  } catch (...) {
    error = std::current_exception();
  }

  if (!ex->fullTest()) co_return unauthorized();
  std::optional<http::HttpException> failure;
  try {
    std::rethrow_exception(error);
  } catch (const http::HttpException& e) {
    failure = e;
  } catch (const std::exception& e) {
    *outcome = RefreshOutcome::failed;
    co_return DataOrFailure<>::failure(e.what(), error);
  } catch (...) {
    *outcome = RefreshOutcome::failed;
    co_return DataOrFailure<>::failure(MyAPI::tr("unexpected_error"), error);
  }

  const bool refused = sessionRefusedByApi(*failure, sent);
  const std::optional<int> status = failure->statusCode();
  const bool authStatus = status == 401 || status == 403;
  if (!refused && authStatus) {
    const std::string url = failure->requestOptions() ? failure->requestOptions()->url() : requestUrl.value_or("");
    if (const auto& record = state().context.recordDiagnostic) {
      try {
        record("session_refusal_unverified", json::Json{{"status", *status}, {"origin", ApiEndpoint::originClass(url)}});
      } catch (...) {
      }
    }
    if (std::optional<std::string> base = ApiEndpoint::matchingBase(url)) ApiEndpoint::switchAfterFailure(*base).ignore();
  }
  *outcome = refused ? RefreshOutcome::sessionEnded
                     : (failure->response() ? RefreshOutcome::failed : RefreshOutcome::unreachable);
  if (refused) {
    if (ex->fullTest()) co_await expireQuietly();
    co_return DataOrFailure<>::failure(MyAPI::tr("session_expired_sign_in_again"), error);
  }
  if (authStatus) co_return DataOrFailure<>::failure(MyAPI::_getErrorMessage(503), error);
  if (!status) co_return DataOrFailure<>::failure(MyAPI::formatErrorForUser(*failure), error);
  co_return DataOrFailure<>::failure(MyAPI::_getErrorMessage(*status), error);
}

bool TokenRefresh::sessionRefusedByApi(const http::HttpException& failure, const std::optional<std::string>& refreshTokenSent) {
  if (!failure.response() || failure.response()->statusCode != 401) return false;
  const json::Json body = bodyOf(*failure.response());
  if (!body.is_object() || textAt(body, "status") != "error") return false;
  std::optional<std::string> code = textAt(body, "error_code");
  if (!code) code = textAt(body, "reason");
  const std::string message(text::trim(textAt(body, "message").value_or("")));
  bool invalidToken = false;
  if (code) {
    if (*code == "dependency_unavailable") return false;
    invalidToken = *code == "invalid_refresh_token";
  } else {
    invalidToken = message == "Invalid refresh token";
  }
  if (!invalidToken) return true;
  return !isUnexpiredRefreshJwt(refreshTokenSent);
}

bool TokenRefresh::isUnexpiredRefreshJwt(const std::optional<std::string>& token) {
  if (!token || std::count(token->begin(), token->end(), '.') != 2) return false;
  const json::Json claims = _savedClaims(token);
  auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number()) return false;
  const auto expiry = time::fromUnixMillis(static_cast<std::int64_t>(exp->get<double>() * 1000.0));
  return expiry - clock().wallNow() > std::chrono::seconds(60);
}

bool TokenRefresh::_rotatedWhileWaiting(const RefreshKey& key) {
  const std::optional<std::string>& now = MyAPI::accessToken;
  if (!now || !key.token || *now == *key.token) return false;
  if (key.revision != revision() || key.generation != generation()) return false;
  const std::string owner = MyAPI::_accessTokenOwner(key.token);
  if (owner.empty() || owner != MyAPI::_accessTokenOwner(now)) return false;
  const std::optional<time::WallTime> expiry = MyAPI::accessTokenExpiry(now);
  return !expiry || *expiry - clock().wallNow() > std::chrono::seconds(30);
}

std::optional<DataOrFailure<>> TokenRefresh::_alreadyRotatedSince(const std::optional<std::string>& authorization) {
  static constexpr std::string_view kBearer = "Bearer ";
  if (!authorization || !MyAPI::accessToken || MyAPI::accessToken != state().lastIssued) return std::nullopt;
  if (*authorization == std::string(kBearer) + *MyAPI::accessToken) return std::nullopt;
  if (authorization->rfind(kBearer, 0) != 0) return std::nullopt;
  if (!_rotatedWhileWaiting({revision(), generation(), authorization->substr(kBearer.size())})) return std::nullopt;
  return DataOrFailure<>();
}

std::optional<std::string> TokenRefresh::_extractRefreshToken(const http::Response& response) {
  return refreshTokenCookie(response.headers);
}

json::Json TokenRefresh::_savedClaims(const std::optional<std::string>& token) {
  if (!token) return json::Json::object();
  const auto first = token->find('.');
  if (first == std::string::npos) return json::Json::object();
  const auto second = token->find('.', first + 1);
  std::string payload = token->substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  while (!payload.empty() && payload.back() == '=') payload.pop_back();
  std::optional<crypto::Bytes> bytes =
      crypto::base64Decode(payload, crypto::Base64Alphabet::Url, crypto::MissingPadding::Accept);
  if (!bytes) return json::Json::object();
  json::Result<json::Json> parsed = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!parsed.ok() || !parsed.value().is_object()) return json::Json::object();
  return parsed.value();
}

Future<void> TokenRefresh::_expireSession() { return expireTask(); }

Task<> TokenRefresh::expireTask() {
  if (!MyAPI::accessToken && !MyAPI::currentRefreshToken) co_return;
  const std::optional<std::string> access = MyAPI::accessToken;
  const std::optional<std::string> refresh = MyAPI::currentRefreshToken;
  MyAPI::accessToken.reset();
  MyAPI::currentRefreshToken.reset();
  MyAPI::accountRevision().raise();
  const TokenRefreshContext& context = state().context;
  if (context.forgetTunnelWish) context.forgetTunnelWish("session_expired");
  if (context.clearServiceConfiguration) {
    context.clearServiceConfiguration().ignore();
  } else {
    ServiceConfigurationCache::instance().clear().ignore();
  }
  if (SessionStore* store = context.session) {
    SessionStore::Tokens tokens;
    tokens[std::string(SessionStore::kAccessToken)] = access;
    tokens[std::string(SessionStore::kRefreshToken)] = refresh;
    Future<void> deleted = store->deleteMatching(std::move(tokens));
    co_await deleted;
  }
}

Task<> TokenRefresh::expireQuietly() {
  try {
    co_await expireTask();
  } catch (...) {
    log::debug("SESSION", "\u26A0\uFE0F Failed to delete the expired session");
  }
}

Task<TokenRefresh::ReadToken> TokenRefresh::_readRefreshToken() {
  if (MyAPI::currentRefreshToken) co_return ReadToken{false, MyAPI::currentRefreshToken};
  SessionStore* store = state().context.session;
  const RefreshKey before = currentKey();
  try {
    if (!store) throw toolkit::async::StateError("no session store");
    std::optional<std::string> value = co_await store->read(std::string(SessionStore::kRefreshToken));
    if (currentKey() != before) co_return ReadToken{true, std::nullopt};
    co_return ReadToken{false, std::move(value)};
  } catch (const std::exception& e) {
    log::debug("STORAGE", std::string("\u26A0\uFE0F Failed to read refresh_token: ") + typeid(e).name());
  }
  co_return ReadToken{true, std::nullopt};
}

Future<void> TokenRefresh::awaitInFlightRefresh() { return awaitTask(); }

Task<> TokenRefresh::awaitTask() {
  if (!refreshInFlight()) co_return;
  Future<RefreshResult> running = *state().inFlight;
  try {
    co_await toolkit::async::timeout(running, kInFlightWait);
  } catch (...) {
  }
}

Future<void> TokenRefresh::keepTokenFresh() { return keepFreshTask(); }

Task<> TokenRefresh::keepFreshTask() {
  if (!MyAPI::accessToken) co_return;
  const std::optional<time::WallTime> expiry = MyAPI::accessTokenExpiry(MyAPI::accessToken);
  if (!expiry || *expiry - clock().wallNow() > kKeepFreshWindow) co_return;
  State& s = state();
  const time::MonoTime now = clock().now();
  if (s.lastKeepFreshAttempt) {
    const auto gap = now > *s.lastKeepFreshAttempt ? now - *s.lastKeepFreshAttempt : *s.lastKeepFreshAttempt - now;
    if (gap < kKeepFreshSpacing) co_return;
  }
  if (!ApiBackoff::instance().allow()) co_return;
  s.lastKeepFreshAttempt = now;
  try {
    co_await refreshTokenWithOutcome();
  } catch (...) {
  }
}

Future<void> TokenRefresh::ensureFreshToken(CurrencyTest isCurrent) { return ensureFreshTask(std::move(isCurrent)); }

Task<> TokenRefresh::ensureFreshTask(CurrencyTest isCurrent) {
  const auto test = [&isCurrent] {
    if (isCurrent && !isCurrent()) throw AccountRequestSuperseded();
  };
  test();
  if (!MyAPI::accessToken) co_return;
  co_await awaitTask();
  test();
  const std::optional<time::WallTime> expiry = MyAPI::accessTokenExpiry(MyAPI::accessToken);
  if (!expiry || *expiry - clock().wallNow() > kEnsureFreshWindow) co_return;
  co_await refreshTokenWithOutcome(isCurrent);
  test();
}

Future<void> TokenRefresh::restoreSession() { return restoreTask(); }

Task<> TokenRefresh::restoreTask() {
  if (MyAPI::accessToken) co_return;
  SessionStore* store = state().context.session;
  if (!store) co_return;
  const int rev = revision();
  const int gen = generation();
  try {
    std::optional<std::string> stored = co_await store->read(std::string(SessionStore::kAccessToken));
    if (rev != revision() || gen != generation() || MyAPI::accessToken || !stored || stored->empty()) co_return;
    ReadToken refresh = co_await _readRefreshToken();
    if (rev != revision() || gen != generation() || MyAPI::accessToken) co_return;
    MyAPI::accessToken = stored;
    if (!MyAPI::currentRefreshToken) MyAPI::currentRefreshToken = refresh.token;
    MyAPI::accountRevision().raise();
    state().restoredRevision = revision();
  } catch (const std::exception& e) {
    log::debug("STORAGE", std::string("\u26A0\uFE0F Failed to restore session: ") + e.what());
  }
}

Future<bool> TokenRefresh::syncLinuxDaemonSession() { return toolkit::async::makeReadyFuture(true); }

}  // namespace korvel::app
