// One try of the pick: a connect profile from the API, the tunnel through the native side,
// the route checks through the tunnel and the confirm; the prepared pair connect; and the
// exit switch of a running pair route whose checks failed.

#include <algorithm>
#include <utility>

#include "app/features/nopay/models/enums/nopay_network.h"
#include "app/features/nopay/pick/picker/nopay_picker.h"
#include "lib/crypto/uuid.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

using Code = NopayErrorCode;

constexpr auto kSweepConnectMin = std::chrono::seconds(12);
constexpr auto kPairConnectMax = std::chrono::seconds(15);
constexpr auto kBusyRetryDefault = std::chrono::seconds(2);
constexpr auto kBusyRetryMax = std::chrono::seconds(3);
constexpr auto kPreparedLeaseMargin = std::chrono::seconds(5);

detail::AttemptOutcome failedOutcome() { return {}; }

// A try whose route did not pass its checks; the tunnel is still running.
detail::AttemptOutcome checksFailedOutcome(NopayCheckRun run) {
  detail::AttemptOutcome out;
  out.checksFailed = true;
  out.failedCategories = run.failed();
  out.checkRun = std::move(run);
  return out;
}

detail::PickFatal fatal(NopayPickFailureKind kind, std::optional<NopayError> error = std::nullopt) {
  return detail::PickFatal(NopayPickFailure{kind, std::move(error)});
}

// The error text a failed connect is reported and logged with.
std::string connectErrCode(const NopayError& e) {
  switch (e.code()) {
    case Code::network: return "network_changed";
    case Code::timeout: return "timeout";
    case Code::candidateUnavailable: {
      const std::string detail = e.detail().value_or("");
      if (detail == "ssh_timeout") return "node_timeout";
      if (detail == "auth") return "key_rejected";
      if (detail == "uid_exhausted") return "uid_exhausted";
      return "node_error";
    }
    default: return std::string(wireName(e.code()));
  }
}

bool isTransient(const NopayError& e) { return e.code() == Code::timeout || e.code() == Code::network; }

}  // namespace

std::string NopayPicker::connectErrStage(const NopayError& e) {
  switch (e.code()) {
    case Code::candidateUnavailable: return "profile";
    case Code::timeout:
    case Code::network: return e.httpStatus() ? "profile" : "api";
    case Code::serverError:
    case Code::badResponse: return "http";
    default: return "profile";
  }
}

time::Duration NopayPicker::_singleConnectTimeout() const {
  const time::Duration base = _budgets->connectTimeout(NopayMode::single);
  if (!_finalSweep) return base;
  return std::max<time::Duration>(base * 2, kSweepConnectMin);
}

time::Duration NopayPicker::_pairConnectTimeout() const {
  return std::min<time::Duration>(_budgets->connectTimeout(NopayMode::pair), kPairConnectMax);
}

std::optional<std::string> NopayPicker::_draxoPortFor(const std::optional<std::string>& cid) const {
  if (cid) {
    const auto it = _fallbackPorts.find(*cid);
    if (it != _fallbackPorts.end() && it->second > 0 && it->second != 22) return std::to_string(it->second);
  }
  if (_finalSweep) return std::string("auto");
  return std::nullopt;
}

NopayConnectRequest NopayPicker::_connectRequest(NopayMode mode, std::int64_t n, std::string requestId,
                                                 std::optional<std::string> cid, std::optional<std::string> entryCid,
                                                 std::optional<std::int64_t> exitRank, bool prepare) const {
  NopayConnectRequest r;
  r.requestId = std::move(requestId);
  r.mode = mode;
  r.keyId = _input->key.keyId;
  r.publicKey = _input->key.publicKey;
  r.n = n;
  r.prepare = prepare;
  r.probe = _reports;
  r.quiz = _quiz;
  r.localDirect = _localDirect;
  r.networkType = NopayNetwork::forStart(_input->network);
  if (mode == NopayMode::single) {
    r.cid = cid;
  } else {
    r.entryCid = entryCid;
    r.exitRank = exitRank;
    r.pairReason = _pairReason;
  }
  r.port = _draxoPortFor(mode == NopayMode::single ? cid : entryCid).value_or("");
  return r;
}

void NopayPicker::_beforeTry(const std::string& label, const std::string& country, NopayMode mode) {
  const std::optional<LastTry> previous = _lastTry;
  _lastTry = LastTry{country, label, mode};
  if (!previous || !_wantedCountry) return;
  const bool modeChanged = previous->mode != mode;
  const bool countryChanged = !modeChanged && mode == NopayMode::single &&
                              text::asciiUpper(previous->country) != text::asciiUpper(country);
  if (!modeChanged && !countryChanged) return;
  const std::string reason = modeChanged ? (previous->mode == NopayMode::pair ? "pair_failed" : "single_failed")
                                         : "exit_down";
  _log("nopay_route_switched", json::Json{{"from", previous->label},
                                          {"to", label},
                                          {"reason", reason},
                                          {"auto", true},
                                          {"from_country", previous->country},
                                          {"to_country", country},
                                          {"wanted_country", *_wantedCountry},
                                          {"to_mode", std::string(wireName(mode))}});
  _progress(label);
}

detail::AttemptOutcome NopayPicker::_connectFailed(NopayMode mode, const std::string& label, const NopayError& error,
                                                   std::int64_t ms) {
  const std::string stage = connectErrStage(error);
  const std::string code = connectErrCode(error);
  json::Json props{{"ok", false}, {"ms", ms}, {"err_stage", stage}, {"err_code", code}};
  if (error.httpStatus()) props["http_status"] = *error.httpStatus();
  _log("nopay_connect_result", std::move(props));
  _attempts.push_back({label, code});

  if (error.code() == Code::candidateUnavailable) {
    _deadLabels.insert(label);
  } else if (mode == NopayMode::single && (stage == "api" || stage == "http")) {
    // Skipped until the final sweep, which gives them longer.
    _apiFailedLabels.insert(label);
  }

  switch (error.code()) {
    case Code::busy: {
      const std::optional<std::int64_t> hinted = error.retryAfterSeconds();
      time::Duration wait = hinted && *hinted >= 0 ? time::Duration(std::chrono::seconds(*hinted))
                                                   : time::Duration(kBusyRetryDefault);
      detail::AttemptOutcome out;
      out.retryAfter = std::min<time::Duration>(wait, kBusyRetryMax);
      return out;
    }
    case Code::candidateUnavailable:
    case Code::serverError:
    case Code::network:
    case Code::timeout: return failedOutcome();
    case Code::budget: throw fatal(NopayPickFailureKind::budget, error);
    default: throw fatal(NopayPickFailureKind::error, error);
  }
}

// The time to a failure counts from the ask; a failure the pick cannot go on from leaves as
// its fatal end.
Task<detail::AskedConnect> NopayPicker::_askConnect(NopayConnectRequest request, time::Duration timeout,
                                                    NopayMode mode, std::string label) {
  const auto started = _mono();
  detail::AskedConnect asked;
  std::optional<NopayError> failed;
  try {
    Task<NopayConnect> asking = _unlessCancelled(_deps.api->connect(std::move(request), timeout));
    asked.connect = co_await asking;
  } catch (const NopayError& e) {
    failed = e;
  }
  if (failed) asked.failed = _connectFailed(mode, label, *failed, _msOf(_mono() - started));
  co_return asked;
}

Task<detail::AttemptOutcome> NopayPicker::_attemptSingle(std::shared_ptr<const Candidate> candidate,
                                                         time::Duration limit) {
  const std::string label = candidate->label;
  _beforeTry(label, candidate->country, NopayMode::single);
  const std::int64_t n = ++_attemptNo;
  std::string requestId = crypto::uuidV4();
  _log("nopay_connect_attempt", json::Json{{"mode", "single"}, {"candidate", label}, {"n", n}, {"prepared", false}});
  _progress(label);

  NopayConnectRequest request =
      _connectRequest(NopayMode::single, n, std::move(requestId), candidate->cid, std::nullopt, std::nullopt, false);
  const time::Duration timeout = std::min(_singleConnectTimeout(), limit);
  Task<detail::AskedConnect> asking = _askConnect(std::move(request), timeout, NopayMode::single, label);
  detail::AskedConnect asked = co_await asking;
  if (asked.failed) co_return std::move(*asked.failed);
  Task<detail::AttemptOutcome> tunnel =
      _runTunnel(std::move(*asked.connect), label, limit, NopayMode::single, false, std::nullopt);
  co_return co_await tunnel;
}

Task<detail::AttemptOutcome> NopayPicker::_pairOnExit(std::shared_ptr<const EntryCandidate> entry, std::int64_t rank,
                                                      time::Duration limit,
                                                      std::shared_ptr<detail::PreparedConnect> prepared) {
  const std::string label = entry->label;
  const ExitOption* exit = entry->exitByRank(rank);
  _beforeTry(label, exit != nullptr ? exit->country : std::string(), NopayMode::pair);

  std::optional<NopayConnect> connect;
  if (prepared && (_now() - prepared->at) < std::chrono::seconds(prepared->connect.leaseS) - kPreparedLeaseMargin) {
    prepared->used = true;
    _progress(label);
    connect = prepared->connect;
  } else {
    const std::int64_t n = ++_attemptNo;
    json::Json props{{"mode", "pair"}, {"candidate", label}, {"entry", label}};
    if (exit != nullptr) props["exit"] = exit->country;
    props["rank"] = rank;
    props["n"] = n;
    props["prepared"] = false;
    _log("nopay_connect_attempt", std::move(props));
    _progress(label);
    NopayConnectRequest request =
        _connectRequest(NopayMode::pair, n, crypto::uuidV4(), std::nullopt, entry->cid, rank, false);
    const time::Duration timeout = std::min(_pairConnectTimeout(), limit);
    Task<detail::AskedConnect> asking = _askConnect(std::move(request), timeout, NopayMode::pair, label);
    detail::AskedConnect asked = co_await asking;
    if (asked.failed) co_return std::move(*asked.failed);
    connect = std::move(asked.connect);
  }
  _currentConnect = connect;
  Task<detail::AttemptOutcome> tunnel = _runTunnel(std::move(*connect), label, limit, NopayMode::pair, false, std::nullopt);
  co_return co_await tunnel;
}

Task<std::optional<std::shared_ptr<detail::PreparedConnect>>> NopayPicker::_prepare(
    std::shared_ptr<const EntryCandidate> entry) {
  const std::int64_t n = ++_attemptNo;
  const ExitOption* first = entry->exitByRank(1);
  json::Json props{{"mode", "pair"}, {"candidate", entry->label}, {"entry", entry->label}};
  if (first != nullptr) props["exit"] = first->country;
  props["rank"] = 1;
  props["n"] = n;
  props["prepared"] = true;
  _log("nopay_connect_attempt", std::move(props));

  NopayConnectRequest request = _connectRequest(NopayMode::pair, n, crypto::uuidV4(), std::nullopt, entry->cid, 1, true);
  const auto started = _mono();
  // Not bound to the cancel: the pair phase may still take it over.
  Future<NopayConnect> asking = _deps.api->connect(std::move(request), _pairConnectTimeout());
  std::optional<NopayConnect> connect;
  try {
    connect = co_await asking;
  } catch (const NopayError&) {
  }
  const std::int64_t ms = _msOf(_mono() - started);
  if (!connect) {
    _log("nopay_pair_prepared", json::Json{{"ok", false}, {"ms", ms}, {"used", false}});
    co_return std::nullopt;
  }
  auto prepared = std::make_shared<detail::PreparedConnect>();
  prepared->connect = std::move(*connect);
  prepared->at = _now();
  prepared->ms = ms;
  prepared->entry = std::move(entry);
  co_return prepared;
}

Task<detail::AttemptOutcome> NopayPicker::_runTunnel(NopayConnect connect, std::string label, time::Duration limit,
                                                     NopayMode mode, bool afterSwitch,
                                                     std::optional<std::string> confirmId) {
  if (_cancelled) throw _cancelledFatal();
  const time::Duration wait = std::min<time::Duration>(_budgets->tunnelTimeout(mode), limit);
  // The runner answers a start only once the core has dialled the node, so the wait bounds
  // the start itself too: a node that never completes the tunnel's hello would otherwise
  // hold the try for as long as the core keeps trying, past the try's and the pick's budgets.
  const auto startedAt = _mono();
  std::optional<NopayTunnelOutcome> started;
  try {
    Task<NopayTunnelOutcome> starting =
        _unlessCancelled(toolkit::async::timeout(_deps.tunnel->start(*connect.envelope, mode, wait), wait));
    started = co_await starting;
  } catch (const toolkit::async::TimeoutException&) {
    started.emplace();
    started->errStage = NopayTunnelOutcome::kStageTunnelStart;
    started->errCode = "timeout";
    started->ms = _msOf(_mono() - startedAt);
  }
  const NopayTunnelOutcome outcome = std::move(*started);

  // The system's permission prompt is the user's time, not the network's.
  _excluded += outcome.permissionTime;
  if (outcome.granted) {
    json::Json props{{"granted", *outcome.granted}, {"ms", _msOf(outcome.permissionTime)}};
    if (outcome.osCode) props["os_code"] = *outcome.osCode;
    _log("nopay_permission_result", std::move(props));
  }
  json::Json result{{"ok", outcome.ok}, {"ms", outcome.ms}};
  if (!outcome.ok) {
    result["err_stage"] = outcome.errStage.value_or(NopayTunnelOutcome::kStageTunnelStart);
    result["err_code"] = outcome.errCode.value_or("other");
    if (outcome.osCode) result["os_code"] = *outcome.osCode;
  }
  _log("nopay_connect_result", std::move(result));

  if (!outcome.ok) {
    const std::string code = outcome.errCode.value_or("other");
    _attempts.push_back({label, code});
    co_await _stopTunnel();
    if (outcome.errStage == NopayTunnelOutcome::kStagePermission) throw fatal(NopayPickFailureKind::permissionDenied);
    if (code == "sysext_approval" || code == "SYSTEM_EXTENSION_APPROVAL_REQUIRED") {
      throw fatal(NopayPickFailureKind::sysextApproval);
    }
    if (code == "sysext_location" || code == "SYSTEM_EXTENSION_APP_LOCATION") {
      throw fatal(NopayPickFailureKind::sysextLocation);
    }
    _deadLabels.insert(label);
    co_return failedOutcome();
  }
  if (_cancelled) {
    co_await _stopTunnel();
    throw _cancelledFatal();
  }

  Task<NopayCheckRun> checking = _unlessCancelled(
      _deps.checks->run(afterSwitch ? NopayCheckRunKind::afterSwitch : NopayCheckRunKind::initial,
                        _budgets->checkTimeoutFor(mode)));
  NopayCheckRun run = co_await checking;
  _lastCheckRun = run;

  if (!run.passesPickFor(mode)) {
    _attempts.push_back({label, std::string("checks_failed")});
    co_return checksFailedOutcome(std::move(run));
  }

  if (_cancelled) throw _cancelledFatal();
  NopayConfirmRequest request{confirmId.value_or(connect.requestId), outcome.ms, run.confirmChecks()};
  std::optional<NopayConfirm> confirmed;
  std::optional<NopayError> failed;
  for (int send = 0; send < 2 && !confirmed; ++send) {
    failed.reset();
    try {
      Future<NopayConfirm> confirming = _deps.api->confirm(request);
      confirmed = co_await confirming;
    } catch (const NopayError& e) {
      failed = e;
    }
    // Only a lost answer is sent once more.
    if (failed && (!isTransient(*failed) || _cancelled)) break;
  }
  if (confirmed) {
    _attempts.push_back({label, std::nullopt});
    detail::AttemptOutcome out;
    out.won = true;
    out.confirm = std::move(confirmed);
    out.connect = std::move(connect);
    out.checkRun = std::move(run);
    out.tunnelMs = outcome.ms;
    co_return out;
  }
  co_await _stopTunnel();
  _attempts.push_back({label, std::string(wireName(failed->code()))});
  if (failed->code() == Code::leaseLapsed) {
    detail::AttemptOutcome out;
    out.leaseLapsed = true;
    co_return out;
  }
  if (isTransient(*failed)) {
    _deadLabels.insert(label);
    co_return failedOutcome();
  }
  throw fatal(NopayPickFailureKind::error, *failed);
}

Task<detail::AttemptOutcome> NopayPicker::_switchExit(std::shared_ptr<const EntryCandidate> entry,
                                                      std::int64_t currentRank, std::int64_t newRank,
                                                      time::Duration limit) {
  (void)currentRank;
  const std::string label = entry->label;
  const NopayConnect running = *_currentConnect;
  _progress(label);

  NopaySwitchRequest request;
  request.requestId = crypto::uuidV4();
  request.kind = NopaySwitchKind::exit;
  request.reason = NopaySwitchReason::checkFailed;
  request.exitRank = newRank;
  request.keyId = _input->key.keyId;
  request.publicKey = _input->key.publicKey;
  const auto started = _mono();
  std::optional<NopaySwitchResult> switched;
  std::optional<NopayError> failed;
  try {
    Task<NopaySwitchResult> asking =
        _unlessCancelled(_deps.api->switchRoute(std::move(request), std::min<time::Duration>(_budgets->switchTimeout(), limit)));
    switched = co_await asking;
  } catch (const NopayError& e) {
    failed = e;
  }
  if (failed) {
    _log("nopay_connect_result", json::Json{{"ok", false},
                                            {"ms", _msOf(_mono() - started)},
                                            {"err_stage", "profile"},
                                            {"err_code", std::string(wireName(failed->code()))}});
    const Code code = failed->code();
    if (code == Code::candidateUnavailable || code == Code::network || code == Code::timeout ||
        code == Code::switchLimit || failed->isSwitchTooSoon()) {
      co_return failedOutcome();
    }
    throw fatal(NopayPickFailureKind::error, *failed);
  }

  _log("nopay_route_switched", json::Json{{"from", switched->from.value_or(label)},
                                          {"to", switched->to.value_or(label)},
                                          {"reason", "check_failed"},
                                          {"auto", true}});
  if (switched->reconnectRequired) {
    co_await _stopTunnel();
    Task<detail::AttemptOutcome> tunnel =
        _runTunnel(switched->connect, label, limit, NopayMode::pair, true, running.requestId);
    co_return co_await tunnel;
  }

  // The running tunnel carries the new exit already: check it again and confirm.
  Task<NopayCheckRun> checking =
      _unlessCancelled(_deps.checks->run(NopayCheckRunKind::afterSwitch, _budgets->checkTimeoutFor(NopayMode::pair)));
  NopayCheckRun run = co_await checking;
  _lastCheckRun = run;
  if (!run.passesPickFor(NopayMode::pair)) co_return checksFailedOutcome(std::move(run));
  if (_cancelled) throw _cancelledFatal();
  NopayConfirmRequest confirmRequest{running.requestId, std::nullopt, run.confirmChecks()};
  std::optional<NopayConfirm> confirmed;
  std::optional<NopayError> confirmFailed;
  try {
    Future<NopayConfirm> confirming = _deps.api->confirm(std::move(confirmRequest));
    confirmed = co_await confirming;
  } catch (const NopayError& e) {
    confirmFailed = e;
  }
  if (confirmed) {
    _attempts.push_back({label, std::nullopt});
    detail::AttemptOutcome out;
    out.won = true;
    out.confirm = std::move(confirmed);
    out.connect = switched->connect;
    out.checkRun = std::move(run);
    co_return out;
  }
  co_await _stopTunnel();
  if (confirmFailed->code() == Code::leaseLapsed) {
    detail::AttemptOutcome out;
    out.leaseLapsed = true;
    co_return out;
  }
  throw fatal(NopayPickFailureKind::error, *confirmFailed);
}

}  // namespace korvel::app
