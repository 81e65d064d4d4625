#include "app/services/api/my_api.h"

#include <memory>

#include "app/services/api/api_client_steps.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api/speed_server_clock.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

std::optional<std::string> MyAPI::accessToken;
std::optional<std::string> MyAPI::currentRefreshToken;
std::function<Future<void>()> MyAPI::beforeSignOutHook;
std::function<Future<void>()> MyAPI::afterAccountSwitchHook;
std::function<Future<std::optional<std::string>>()> MyAPI::loginApprovalPushToken;

namespace {

struct ClientState {
  std::optional<http::HttpClient> client;
  std::optional<http::Options> options;
  std::unique_ptr<SpeedServerClock> speedClock;
  MyApiHooks hooks;
  std::unique_ptr<AccountRevision> revision = std::make_unique<AccountRevision>();
  AuthenticationGeneration generation;
};

ClientState& state() {
  static ClientState s;
  return s;
}

// The claims object of a dot-separated token, or a discarded value.
json::Json claimsOf(const std::string& token, bool requireThreeParts) {
  const std::size_t first = token.find('.');
  if (first == std::string::npos) return json::Json(json::Json::value_t::discarded);
  const std::size_t second = token.find('.', first + 1);
  if (requireThreeParts && (second == std::string::npos || token.find('.', second + 1) != std::string::npos)) {
    return json::Json(json::Json::value_t::discarded);
  }
  const std::string_view part =
      std::string_view(token).substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  std::optional<crypto::Bytes> bytes =
      crypto::base64Decode(part, crypto::Base64Alphabet::Url, crypto::MissingPadding::Accept);
  if (!bytes) return json::Json(json::Json::value_t::discarded);
  json::Result<json::Json> claims =
      json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return claims ? std::move(claims).value() : json::Json(json::Json::value_t::discarded);
}

const time::Clock& expiryClock() {
  if (const time::Clock* clock = state().hooks.clock) return *clock;
  static time::SystemClock system;
  return system;
}

void identityHeaders(http::Headers& headers) {
  const std::pair<const char*, std::string> entries[] = {
      {"X-Client-Version", ClientIdentity::version()},
      {"X-Client-Platform", std::string(MyAPI::kPlatform)},
      {"X-Device-Name", ClientIdentity::deviceLabel()},
      {"X-Client-Install", ClientIdentity::installKind()},
      {"X-Client-Features", "split_block,store_promo_v1"},
  };
  for (const auto& [name, value] : entries) {
    if (!value.empty()) headers.set(name, value);
  }
}

Task<DataOrFailure<>> healthTask() {
  std::exception_ptr failure;
  try {
    http::Response response = co_await MyAPI::_http().get(ApiEndpoint::current() + "/health", MyAPI::_options());
    const json::Json& body = response.data;
    if (response.statusCode == 200 && body.is_object() && body.value("status", json::Json()) == "success") {
      co_return DataOrFailure<>();
    }
    // The body is outside text of any size: the message (and the start-up log line that
    // carries it) keeps its first bytes only.
    co_return DataOrFailure<>::failure(MyAPI::tr("unexpected_response") + " " +
                                       std::string(text::utf8PrefixWithin(response.body, MyAPI::kAnswerTextShown)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (const http::HttpException* error = http::asHttpException(failure)) {
    if (std::optional<int> status = error->statusCode()) {
      co_return DataOrFailure<>::failure(MyAPI::_getErrorMessage(*status), failure);
    }
    co_return DataOrFailure<>::failure(MyAPI::formatErrorForUser(*error), failure);
  }
  co_return DataOrFailure<>::failure(toolkit::async::describe(failure), failure);
}

Task<http::Headers> deviceIdTask() {
  http::Headers headers;
  const auto& source = MyAPI::hooks().deviceIdForLoginApproval;
  if (!source) co_return headers;
  std::string id;
  try {
    id = co_await toolkit::async::timeout(source(), MyAPI::deviceIdWait);
  } catch (...) {
    co_return headers;
  }
  const std::string_view trimmed = text::trim(id);
  if (trimmed.empty()) co_return headers;
  headers.set("X-Device-ID", std::string(trimmed));
  co_return headers;
}

}  // namespace

const http::HttpClient& MyAPI::_http() {
  ClientState& s = state();
  if (!s.client) {
    http::BaseOptions base;
    base.connectTimeout = kConnectTimeout;
    base.sendTimeout = kSendTimeout;
    base.receiveTimeout = kReceiveTimeout;
    base.responseType = http::ResponseType::json;
    base.contentType = "application/json";
    base.headers.set("X-Client-Platform", std::string(kPlatform));
    s.client.emplace(std::move(base));
    ApiEndpoint::configureMirrorHttpClient(*s.client);
    s.client->addInterceptor(std::make_shared<ApiClientSteps>());
    if (s.hooks.testDriveHeaders) s.client->addInterceptor(s.hooks.testDriveHeaders);
  }
  return *s.client;
}

SpeedServerClock& MyAPI::_speedClock() {
  ClientState& s = state();
  if (!s.speedClock) {
    const time::Clock& clock = s.hooks.clock ? *s.hooks.clock : static_cast<const time::Clock&>(time::SystemClock::instance());
    s.speedClock = std::make_unique<SpeedServerClock>(clock);
  }
  return *s.speedClock;
}

const http::Options& MyAPI::_options() {
  ClientState& s = state();
  if (!s.options) {
    s.options.emplace();
    s.options->headers.set("Content-Type", "application/json");
    s.options->headers.set("X-Client-Platform", std::string(kPlatform));
  }
  return *s.options;
}

MyApiHooks& MyAPI::hooks() { return state().hooks; }

void MyAPI::dropHttpClient() { state().client.reset(); }

void MyAPI::reset() {
  ClientState& s = state();
  s.client.reset();
  s.options.reset();
  s.speedClock.reset();
  s.hooks = MyApiHooks{};
  // The texts lookup lives beside the table, not in it.
  s.hooks.translate = nullptr;
  s.revision = std::make_unique<AccountRevision>();
  s.generation = AuthenticationGeneration{};
  accessToken.reset();
  currentRefreshToken.reset();
  beforeSignOutHook = nullptr;
  afterAccountSwitchHook = nullptr;
  loginApprovalPushToken = nullptr;
  MyApiAccountClient::instance().refreshHook = nullptr;
  MyApiAccountClient::instance().alreadyRotatedHook = nullptr;
  _forgetDraxoPorts();
  rememberTrialAnalyticsOwner({});
}

void MyAPI::_adoptTokens(std::string access, std::optional<std::string> refresh) {
  accessToken = std::move(access);
  currentRefreshToken = std::move(refresh);
  accountRevision().raise();
}

void MyAPI::_clearTokensForAccountChange() {
  accessToken.reset();
  currentRefreshToken.reset();
  accountRevision().raise();
}

std::optional<time::WallTime> MyAPI::accessTokenExpiry(const std::optional<std::string>& token) {
  const std::optional<std::string>& value = token ? token : accessToken;
  if (!value) return std::nullopt;
  const json::Json claims = claimsOf(*value, true);
  if (!claims.is_object()) return std::nullopt;
  auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number()) return std::nullopt;
  const double seconds = exp->get<double>();
  // Keeps the instant inside what a WallTime can hold.
  constexpr double kLimit = 9.0e9;
  if (!(seconds > -kLimit && seconds < kLimit)) return std::nullopt;
  return time::WallTime(std::chrono::duration_cast<time::Duration>(std::chrono::duration<double>(seconds)));
}

bool MyAPI::accessTokenLapsed() {
  std::optional<time::WallTime> expiry = accessTokenExpiry();
  return expiry && *expiry <= expiryClock().wallNow();
}

std::string MyAPI::_accessTokenOwner(const std::optional<std::string>& token) {
  if (!token) return {};
  const json::Json claims = claimsOf(*token, false);
  if (!claims.is_object()) return {};
  auto owner = claims.find("client_id");
  if (owner == claims.end() || owner->is_null()) return {};
  return owner->is_string() ? owner->get<std::string>() : owner->dump();
}

json::Json MyAPI::_tokenClaims(const std::string& token) {
  json::Json claims = claimsOf(token, false);
  return claims.is_object() ? claims : json::Json::object();
}

void MyAPI::applyClientIdentity() {
  identityHeaders(_http().options().headers);
  _options();
  identityHeaders(state().options->headers);
}

Future<DataOrFailure<>> MyAPI::healthCheck() { return healthTask().future(); }

void MyAPI::dropPooledConnections() { ApiEndpoint::dropPooledConnections(_http()); }

Future<http::Headers> MyAPI::_deviceIdHeader() { return deviceIdTask().future(); }

AccountRevision& MyAPI::accountRevision() { return *state().revision; }
AuthenticationGeneration& MyAPI::authenticationGeneration() { return state().generation; }

AuthenticationAttempt MyAPI::beginAuthenticationAttempt() {
  authenticationGeneration().raise();
  return AuthenticationAttempt(authenticationGeneration().value(), accountRevision().value(), accessToken);
}

AuthenticationAttempt::AuthenticationAttempt(int generation, int accountRevision,
                                             std::optional<std::string> accessToken)
    : _state(std::make_shared<State>(State{generation, accountRevision, std::move(accessToken)})) {}

bool AuthenticationAttempt::isCurrent() const {
  return !_state->cancelled && MyAPI::authenticationGeneration().value() == _state->generation &&
         MyAPI::accountRevision().value() == _state->accountRevision && MyAPI::accessToken == _state->accessToken;
}

void AuthenticationAttempt::cancel() {
  if (!_state->completed && !_state->cancelled) _state->cancelled = true;
}

void AuthenticationAttempt::complete() {
  if (isCurrent()) _state->completed = true;
}

}  // namespace korvel::app
