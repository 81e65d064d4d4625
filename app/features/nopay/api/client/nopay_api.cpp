#include "app/features/nopay/api/client/nopay_api.h"

#include <algorithm>

#include "app/features/nopay/api/transport/nopay_transport_exception.h"
#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/offer/records/nopay_offer.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/store_checkout_context.h"
#include "lib/json/members.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using detail::NopayCallSpec;
using detail::Presence;
using toolkit::async::Future;
using toolkit::async::Task;

// After a transport failure a call with a budget is not re-sent when no more than this is
// left beyond its repeat window.
constexpr time::Duration kResendMargin = 1s;
constexpr int kBusyWaits = 3;
constexpr time::Duration kBusyWaitCap = 2s;
constexpr time::Duration kBusyMargin = 500ms;
constexpr time::Duration kServerErrorWait = 1s;
constexpr time::Duration kServerErrorMargin = 2s;

NopayError clientError(NopayErrorCode code) { return NopayError(code); }

// Reads a reply's data with a record reader; an unreadable record is bad_response with the
// reader's text as the message and no status.
template <class Reader>
auto parse(const json::Json& data, Reader reader) -> decltype(reader(data)) {
  try {
    return reader(data);
  } catch (const NopayFormatException& e) {
    NopayError::Fields fields;
    fields.message = e.text();
    throw NopayError(NopayErrorCode::badResponse, std::move(fields));
  }
}

// The reply envelope: the data object of a success, else the error it carries.
json::Json decode(const NopayHttpResponse& response) {
  const int status = response.status;
  const bool ok = status >= 200 && status <= 299;
  const std::optional<json::Json>& body = response.data;
  const bool isObject = body && body->is_object();
  if (ok && isObject && json::isText(json::anyMember(*body, "status"), "success")) {
    const json::Json* data = json::objectMember(*body, "data");
    return data != nullptr ? *data : json::Json::object();
  }
  if (ok) {
    const json::Json* code = isObject ? json::anyMember(*body, "error_code") : nullptr;
    if (code == nullptr || code->is_null()) {
      NopayError::Fields fields;
      fields.httpStatus = status;
      throw NopayError(NopayErrorCode::badResponse, std::move(fields));
    }
  }
  throw NopayError::fromResponse(body, response.headers, status);
}

void checkContract(const json::Json& data) {
  if (!NopayApi::contractSupported(jString(data, "contract").value_or(""))) {
    throw clientError(NopayErrorCode::contractMismatch);
  }
}

// The offer's and the start's common form: the account's token, the store's headers and the
// base it went through, 5 s a try within `budget`, and up to two re-sends to other bases,
// each while more than 1 s (and the margin) of the budget is left.
NopayCallSpec storeCall(std::string method, std::string path, time::Duration budget) {
  NopayCallSpec spec;
  spec.method = std::move(method);
  spec.path = std::move(path);
  spec.bearer = true;
  spec.storeHeaders = true;
  spec.viaHeader = true;
  spec.tryTimeout = 5s;
  spec.budget = budget;
  spec.repeatWindow = 1s;
  return spec;
}

NopayCallSpec trialCall(std::string method, std::string path, time::Duration tryTimeout = 12s) {
  NopayCallSpec spec;
  spec.method = std::move(method);
  spec.path = std::move(path);
  spec.trial = Presence::required;
  spec.tryTimeout = tryTimeout;
  return spec;
}

}  // namespace

NopayApi::NopayApi(NopayApiWiring wiring, NopayClientInfo info) : _wiring(std::move(wiring)), _info(std::move(info)) {
  if (!_wiring.clock) _wiring.clock = std::make_shared<NopayClock>();
  if (!_wiring.accessToken) _wiring.accessToken = [] { return MyAPI::nopayAccessToken(); };
  if (!_wiring.storeHeaders) _wiring.storeHeaders = [] { return StoreCheckoutContext::headers(); };
}

time::Duration NopayApi::rateLimitBackoff(int attempt, std::optional<time::Duration> hint) {
  const int exponent = std::clamp(attempt, 0, 5) + 1;
  const time::Duration base = std::min<time::Duration>(std::chrono::seconds(1 << exponent), kMaxRateLimitWait);
  const time::Duration wait = hint ? std::max(base, *hint) : base;
  return std::min(wait, kMaxRateLimitWait);
}

bool NopayApi::contractSupported(std::string_view contract) {
  if (contract == kContract) return true;
  return contract.size() > kContract.size() && contract.substr(0, kContract.size()) == kContract &&
         contract[kContract.size()] == '.';
}

time::Duration NopayApi::_now() const { return _wiring.clock->monotonic(); }

// ---- the pipeline ----

Task<std::map<std::string, std::string>> NopayApi::_headers(NopayCallSpec spec) {
  std::map<std::string, std::string> headers;
  headers["Accept"] = "application/json";
  headers["X-Client-Platform"] = _info.platform;
  if (!_info.version.empty()) headers["X-Client-Version"] = _info.version;
  if (!_info.install.empty()) headers["X-Client-Install"] = _info.install;
  if (!_info.lang.empty()) headers["Accept-Language"] = _info.lang;
  if (spec.storeHeaders && _wiring.storeHeaders) {
    std::map<std::string, std::string> store;
    try {
      store = co_await toolkit::async::timeout(_wiring.storeHeaders(), kStoreHeadersWait);
    } catch (...) {
      // A slow or failing store adds nothing.
      store.clear();
    }
    for (auto& [name, value] : store) headers[name] = std::move(value);
  }
  if (spec.trial != Presence::off) {
    const std::optional<NopayTrialCredentials> credentials =
        _wiring.credentials ? _wiring.credentials() : std::nullopt;
    if (credentials) {
      headers[kNopayTrialHeader] = credentials->headerValue();
    } else if (spec.trial == Presence::required) {
      throw clientError(NopayErrorCode::unauthorized);
    }
  }
  if (spec.bearer) {
    const std::optional<std::string> token = _wiring.accessToken();
    if (token && !token->empty()) headers["Authorization"] = "Bearer " + *token;
  }
  co_return headers;
}

Task<json::Json> NopayApi::_call(NopayCallSpec spec) {
  const std::map<std::string, std::string> headers = co_await _headers(spec);
  const time::Duration started = _now();
  const std::optional<time::Duration> deadline =
      spec.budget ? std::optional<time::Duration>(started + *spec.budget) : std::nullopt;
  int rateLimited = 0;
  int busyWaited = 0;
  bool serverErrorRetried = false;
  bool resent = false;
  for (;;) {
    std::optional<NopayError> failure;
    try {
      std::optional<time::Duration> left;
      if (deadline) left = *deadline - _now();
      RoundTrip trip = co_await _roundTrip(spec, headers, left);
      resent = resent || trip.resent;
      json::Json data = decode(trip.response);
      _observeTime(data, trip.roundTrip);
      co_return data;
    } catch (const NopayError& e) {
      failure = e;
    }
    const NopayError& error = *failure;
    const std::optional<time::Duration> left =
        deadline ? std::optional<time::Duration>(*deadline - _now()) : std::nullopt;
    const std::optional<std::int64_t>& hintSeconds = error.retryAfterSeconds();
    const bool hasHint = hintSeconds && *hintSeconds >= 0;
    time::Duration wait{};
    if (error.code() == NopayErrorCode::rateLimited && rateLimited < spec.rateLimitWaits) {
      wait = rateLimitBackoff(rateLimited,
                              hasHint ? std::optional<time::Duration>(std::chrono::seconds(*hintSeconds)) : std::nullopt);
      if (left && wait + kResendMargin >= *left) throw error;
      ++rateLimited;
    } else if (error.code() == NopayErrorCode::busy && spec.busyWaits && resent && busyWaited < kBusyWaits) {
      wait = hasHint ? time::Duration(std::chrono::seconds(*hintSeconds)) : NopayError::kBusyRetryAfter;
      wait = std::min(wait, kBusyWaitCap);
      if (left) {
        if (*left <= kBusyMargin) throw error;
        wait = std::min(wait, *left - kBusyMargin);
      }
      ++busyWaited;
    } else if (error.code() == NopayErrorCode::serverError && spec.serverErrorRetry && !serverErrorRetried) {
      if (left && *left <= kServerErrorMargin) throw error;
      wait = kServerErrorWait;
      serverErrorRetried = true;
    } else {
      throw error;
    }
    co_await toolkit::async::delay(wait);
  }
}

Task<NopayApi::RoundTrip> NopayApi::_roundTrip(NopayCallSpec spec, std::map<std::string, std::string> headers,
                                               std::optional<time::Duration> timeLeft) {
  const time::Duration started = _now();
  NopayBase base = co_await _chooseBase();
  std::set<std::string> excluded;
  const int resendLimit = spec.repeatWindow ? 2 : 1;
  const time::Duration window = spec.repeatWindow.value_or(kDefaultRepeatWindow);
  for (int resends = 0;; ++resends) {
    time::Duration limit = spec.tryTimeout;
    if (timeLeft) {
      const time::Duration left = *timeLeft - (_now() - started);
      if (left <= time::Duration::zero()) throw clientError(NopayErrorCode::timeout);
      limit = std::min(left, spec.tryTimeout);
    }
    NopayHttpRequest request;
    request.method = spec.method;
    request.base = base.base;
    request.path = spec.path;
    request.query = spec.query;
    request.headers = headers;
    if (spec.viaHeader) request.headers["X-Nopay-Api-Via"] = std::string(wireName(base.via));
    for (const auto& [name, value] : spec.extraHeaders) request.headers[name] = value;
    request.body = spec.body;
    request.timeout = limit;

    const time::Duration sentAt = _now();
    std::optional<NopayTransportKind> kind;
    try {
      NopayHttpResponse response = co_await _wiring.send(std::move(request));
      co_return RoundTrip{resends > 0, std::move(response), _now() - sentAt};
    } catch (const NopayTransportException& e) {
      kind = e.kind();
    }
    excluded.insert(base.base);
    _memory.forget(base.base);
    // A door whose certificate does not match its pin is never tried through another base.
    if (*kind == NopayTransportKind::pin) throw clientError(NopayErrorCode::doorPinMismatch);
    const NopayErrorCode code = *kind == NopayTransportKind::timeout ? NopayErrorCode::timeout : NopayErrorCode::network;
    if (resends >= resendLimit) throw clientError(code);
    if (timeLeft && *timeLeft - (_now() - started) <= window + kResendMargin) throw clientError(code);
    NopayRaceResult race = co_await _raceExcluding(excluded);
    if (!race.base) throw clientError(code);
    base = *race.base;
  }
}

Task<NopayBase> NopayApi::_chooseBase() {
  if (std::optional<NopayBase> base = _memory.fresh(_now())) co_return *base;
  NopayRaceResult race = co_await _raceExcluding({});
  if (race.base) co_return *race.base;
  throw clientError(race.allTimedOut() ? NopayErrorCode::timeout : NopayErrorCode::network);
}

Task<NopayRaceResult> NopayApi::_raceExcluding(std::set<std::string> excluded) {
  std::vector<NopayBase> bases = _wiring.candidates ? _wiring.candidates() : std::vector<NopayBase>{};
  std::erase_if(bases, [&](const NopayBase& b) { return excluded.count(b.base) > 0; });
  NopayRaceResult result = co_await _wiring.race(std::move(bases));
  if (result.base) _memory.remember(*result.base, _now());
  co_return result;
}

void NopayApi::_observeTime(const json::Json& data, time::Duration roundTrip) const {
  std::optional<std::string> text = jString(data, "server_now");
  if (!text) {
    if (const json::Json* status = jObject(data, "status")) text = jString(*status, "server_now");
  }
  if (!text) return;
  if (const std::optional<time::WallTime> serverNow = parseNopayTime(*text)) {
    _wiring.clock->observe(roundTrip, *serverNow);
  }
}

// ---- the operations ----

Future<std::shared_ptr<const NopayOffer>> NopayApi::fetchOffer() { return _fetchOffer(); }
Future<NopayStart> NopayApi::start(NopayStartRequest request) { return _start(std::move(request)); }
Future<NopayConnect> NopayApi::connect(NopayConnectRequest request, std::optional<time::Duration> timeout) {
  return _connect(std::move(request), timeout);
}
Future<NopayConfirm> NopayApi::confirm(NopayConfirmRequest request) { return _confirm(std::move(request)); }
Future<NopayExtend> NopayApi::extend(NopayExtendRequest request) { return _extend(std::move(request)); }

Future<TrialStatus> NopayApi::status() {
  NopayCallSpec spec = trialCall("GET", "/nopay/status");
  spec.bearer = true;
  return _statusCall(std::move(spec));
}

Future<TrialStatus> NopayApi::heartbeat(NopayHeartbeatPhase phase, NopayPauseCause cause) {
  NopayCallSpec spec = trialCall("POST", "/nopay/heartbeat");
  json::Json body = json::Json::object();
  body["phase"] = std::string(wireName(phase));
  body["cause"] = std::string(wireName(cause));
  spec.body = std::move(body);
  return _statusCall(std::move(spec));
}

Future<NopaySwitchResult> NopayApi::switchRoute(NopaySwitchRequest request, time::Duration limit) {
  return _switchRoute(std::move(request), limit);
}
Future<NopayStopResult> NopayApi::stop(NopayStopReason reason) { return _stop(reason); }

Future<TrialStatus> NopayApi::endSeen() {
  NopayCallSpec spec = trialCall("POST", "/nopay/end-seen");
  spec.bearer = true;
  return _statusCall(std::move(spec));
}

Future<NopayEventsResult> NopayApi::postEvents(std::string deviceId, std::vector<json::Json> events) {
  return _postEvents(std::move(deviceId), std::move(events));
}

Future<NopayRaceResult> NopayApi::raceBases() { return _raceExcluding({}); }

Task<std::shared_ptr<const NopayOffer>> NopayApi::_fetchOffer() {
  NopayCallSpec spec = storeCall("GET", "/nopay/offer", 12s);
  spec.query = std::map<std::string, std::string>{{"platform", _info.platform},
                                                  {"install", _info.install},
                                                  {"build", std::to_string(_info.build())},
                                                  {"lang", _info.lang}};
  const json::Json data = co_await _call(std::move(spec));
  std::shared_ptr<const NopayOffer> offer = parse(data, [](const json::Json& offerData) {
    return std::make_shared<const NopayOffer>(NopayOffer::fromJson(offerData));
  });
  checkContract(data);
  co_return offer;
}

Task<NopayStart> NopayApi::_start(NopayStartRequest request) {
  NopayCallSpec spec = storeCall("POST", "/nopay/start", 20s);
  spec.busyWaits = true;
  spec.body = request.toJson();
  const json::Json data = co_await _call(std::move(spec));
  NopayStart start = parse(data, NopayStart::fromJson);
  checkContract(data);
  if (_observer.onStart) _observer.onStart(start);
  co_return start;
}

Task<NopayConnect> NopayApi::_connect(NopayConnectRequest request, std::optional<time::Duration> timeout) {
  NopayCallSpec spec = trialCall("POST", "/nopay/connect", 45s);
  if (timeout) {
    const time::Duration perTry = request.mode == NopayMode::pair ? 7s : 6s;
    spec.tryTimeout = std::min(*timeout, perTry);
    spec.budget = *timeout;
    spec.repeatWindow = 1s;
    spec.busyWaits = true;
    spec.serverErrorRetry = false;
  }
  if (!request.port.empty()) spec.extraHeaders["X-Korvel-Draxo-Port"] = request.port;
  spec.body = request.toJson();
  const json::Json data = co_await _call(std::move(spec));
  NopayConnect connect = parse(data, NopayConnect::fromJson);
  if (_observer.onConnect) _observer.onConnect(connect);
  co_return connect;
}

Task<NopayConfirm> NopayApi::_confirm(NopayConfirmRequest request) {
  NopayCallSpec spec = trialCall("POST", "/nopay/confirm", 5s);
  spec.budget = 15s;
  spec.repeatWindow = 1s;
  spec.busyWaits = true;
  spec.body = request.toJson();
  const json::Json data = co_await _call(std::move(spec));
  co_return parse(data, NopayDeadlineResult::fromJson);
}

Task<NopayExtend> NopayApi::_extend(NopayExtendRequest request) {
  NopayCallSpec spec = trialCall("POST", "/nopay/extend");
  spec.bearer = true;
  spec.body = request.toJson();
  const json::Json data = co_await _call(std::move(spec));
  co_return parse(data, NopayDeadlineResult::fromJson);
}

Task<TrialStatus> NopayApi::_statusCall(NopayCallSpec spec) {
  const json::Json data = co_await _call(std::move(spec));
  co_return parse(data, nopayStatusOf);
}

Task<NopaySwitchResult> NopayApi::_switchRoute(NopaySwitchRequest request, time::Duration limit) {
  NopayCallSpec spec = trialCall("POST", "/nopay/switch", limit);
  spec.budget = limit;
  // A user's switch shows "too soon" at once instead of waiting it out.
  spec.rateLimitWaits = request.reason == NopaySwitchReason::user ? 0 : 3;
  spec.body = request.toJson();
  const json::Json data = co_await _call(std::move(spec));
  NopaySwitchResult result = parse(data, NopaySwitchResult::fromJson);
  if (_observer.onConnect) _observer.onConnect(result.connect);
  co_return result;
}

Task<NopayStopResult> NopayApi::_stop(NopayStopReason reason) {
  NopayCallSpec spec = trialCall("POST", "/nopay/stop");
  json::Json body = json::Json::object();
  body["reason"] = std::string(wireName(reason));
  spec.body = std::move(body);
  const json::Json data = co_await _call(std::move(spec));
  co_return parse(data, NopayStopResult::fromJson);
}

Task<NopayEventsResult> NopayApi::_postEvents(std::string deviceId, std::vector<json::Json> events) {
  NopayCallSpec spec;
  spec.method = "POST";
  spec.path = "/events";
  spec.trial = Presence::optional;
  spec.viaHeader = true;
  spec.tryTimeout = 10s;
  spec.rateLimitWaits = 0;
  json::Json body = json::Json::object();
  body["device_id"] = std::move(deviceId);
  body["events"] = json::Json::array();
  for (json::Json& event : events) body["events"].push_back(std::move(event));
  spec.body = std::move(body);
  const json::Json data = co_await _call(std::move(spec));
  co_return parse(data, NopayEventsResult::fromJson);
}

}  // namespace korvel::app
