/*
 * Measures download speed at a leased point: it reserves the point, checks the lease, runs a
 * warm-up and a timed download over a client that trusts only the lease's certificates, and gives
 * the lease back. runMeasure calls measureAtPoint once, or twice when an alternative point is
 * worth trying; there the PointFailure thrown by any step becomes a failure code. The tasks share
 * one DownloadProbeState, through which cancel() reaches a running measurement. A lease that could
 * not be released stays in that state and has to be released before another is taken.
 */
#include "app/features/best_location/probes/https_download_probe.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/features/best_location/probes/speed_point_port.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api/speed_recovery_failure.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/quality/speed/speed_test_gate.h"
#include "app/services/speed_test/speed_point_leases.h"
#include "lib/json/json.h"
#include "lib/log/log.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/cancel_token.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/http_overrides.h"
#include "platform/toolkit/http/security_context.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

constexpr const char* kTag = "DownloadProbe";
constexpr const char* kEvent = "download_speed_measurement";
// The grant a lease must carry: the warm-up and the timed download together.
constexpr std::int64_t kGrantBytes = 67108864;
constexpr std::int64_t kWarmUpBytes = 2097152;
// The two downloads use up the grant exactly, 2097152 + 65011712 = 67108864, so none of the three
// numbers can change alone.
constexpr std::int64_t kTimedBytes = 65011712;
// The first try counts, so a busy service is asked three times with two pauses between.
constexpr int kReserveTries = 3;

// Why a point failed: the failure code, and whether the error was a socket error or a
// time-out (which may send the measurement to an alternative point).
struct PointFailure {
  std::string code;
  bool socketOrTimeout = false;
};

// A failed HTTP step as a failure code.
PointFailure failureOfHttp(const std::exception_ptr& error) {
  const http::HttpException* e = http::asHttpException(error);
  if (e == nullptr) return {"unavailable"};
  switch (e->kind()) {
    case http::FailureKind::connectTimeout:
    case http::FailureKind::sendTimeout:
    case http::FailureKind::receiveTimeout:
      return {"connection_failed", true};
    // A rejected certificate has the same code as a time-out but leaves the flag unset, so no
    // alternative point is tried for it.
    case http::FailureKind::badCertificate:
      return {"connection_failed"};
    case http::FailureKind::cancelled:
      return {"cancelled"};
    default:
      break;
  }
  // Tested before the connection errors below, so that a failed handshake which is also reported
  // as a connection error does not ask for an alternative point.
  if (e->cause() == http::FailureCause::tlsHandshake) return {"connection_failed"};
  if (http::isSocketCause(e->cause()) || e->kind() == http::FailureKind::connectionError) {
    return {"connection_failed", true};
  }
  return {"unavailable"};
}

// Lets three codes of the point service through and folds every other one into "unavailable",
// which keeps the set of failure codes closed for callers.
std::string leaseFailureCode(const std::string& code) {
  if (code == "release_pending" || code == "busy" || code == "rate_limited") return code;
  return "unavailable";
}

// A missing member or one that is not text reads as empty text, so a malformed lease does not
// throw here.
std::string text(const json::Json& lease, const char* key) {
  auto it = lease.find(key);
  return it != lease.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "https://<IPv4 in digits>:<the accepted port>" with nothing else.
bool acceptableEndpoint(const std::string& address) {
  const std::optional<text::Url> url = text::Url::parse(address);
  if (!url || url->schemeLower() != "https" || !url->hasAuthority() || url->userInfo()) return false;
  // The address has to end at the port because download() appends its own path and query to it.
  if (!url->path().empty() || url->query() || url->fragment()) return false;
  if (url->port() != acceptedSpeedPointPort()) return false;
  const std::string& host = url->host();
  // Only digits and dots get as far as the parser, so a host name or an IPv6 address is refused
  // here.
  if (host.empty() || host.find_first_not_of("0123456789.") != std::string::npos) return false;
  const std::optional<toolkit::io::net::IpAddress> ip = toolkit::io::net::IpAddress::parse(host);
  return ip && ip->isV4();
}

}  // namespace

namespace detail {

// What a probe keeps between and during its measurements.
struct DownloadProbeState {
  HttpsDownloadProbeArgs args;
  AccountRequestScope scope;
  // Not owned. The probe's constructor sets it right after creating the state, and now() must not
  // be called before that.
  toolkit::async::Executor* executor = nullptr;
  std::optional<http::HttpClient> client;
  // Exists only while a measurement runs: runMeasure makes a new one each time, since a cancelled
  // token cannot serve the next measurement.
  std::optional<toolkit::async::CancelToken> cancel;
  bool cancelled = false;
  bool busy = false;
  // A lease whose release failed: released before anything is leased again.
  std::optional<json::Json> pendingRelease;

  DownloadProbeState(HttpsDownloadProbeArgs a, AccountRequestScope s) : args(std::move(a)), scope(std::move(s)) {}

  // Both the account session and the caller's own test have to agree; without a caller's test the
  // session alone decides.
  bool current() const { return scope.isCurrentNativeSession() && (!args.isCurrent || args.isCurrent()); }
  time::MonoTime now() const { return executor->clock().now(); }
  // May be called repeatedly: cancel(), a reached cap, the end of a point and the end of a
  // measurement all come here, and without a client it does nothing.
  void closeClient() {
    if (client) client->close(true);
    client.reset();
  }
};

}  // namespace detail

namespace {

using StatePtr = std::shared_ptr<detail::DownloadProbeState>;

// One point's measurement as it goes.
struct PointRun {
  std::optional<json::Json> lease;
  std::int64_t bytes = 0;
  time::Duration elapsed{};
  std::optional<std::string> failure;
  // "reserve", "release", "trust", "warmup", "download"; none once the download ended.
  std::optional<std::string> stage = "reserve";
  bool alternative = false;
};

// The lease is handed on even after its release, because its id and token tell the service which
// point an alternative should replace.
struct PointOutcome {
  DownloadMeasurement measurement;
  std::optional<json::Json> lease;
  bool alternative = false;
};

void report(const DownloadProgress& progress, DownloadStage stage, std::int64_t bytes, time::Duration elapsed) {
  if (progress) progress(stage, bytes, elapsed);
}

void requireCurrent(const StatePtr& state) {
  if (state->current()) return;
  // Not current: the lease failure "account_changed", unless a release is pending.
  throw PointFailure{state->pendingRelease ? "release_pending" : "unavailable"};
}

void recordEvent(const std::string& packageId, const std::optional<std::string>& region,
                 const PointRun& run, int attempt) {
  json::Json properties{{"package_id", packageId},
                        {"result", run.failure ? "failed" : "measured"},
                        {"bytes", run.bytes},
                        {"elapsed_ms", std::chrono::duration_cast<std::chrono::milliseconds>(run.elapsed).count()},
                        {"attempt", attempt}};
  // Unknown values are sent as null, so each event from here has the same members.
  properties["region"] = region ? json::Json(*region) : json::Json();
  properties["reason"] = run.failure ? json::Json(*run.failure) : json::Json();
  properties["stage"] = run.stage ? json::Json(*run.stage) : json::Json();
  properties["lease_id"] = run.lease ? json::Json(text(*run.lease, "id")) : json::Json();
  AppActionEvents::send(kEvent, properties, true);
}

// Waits `d`, or less when the token is cancelled first.
Future<void> pauseUnlessCancelled(toolkit::async::Executor& executor, time::Duration d, toolkit::async::CancelToken token) {
  // The timer and the token race to complete the same future; tryComplete lets the later one come
  // to nothing.
  toolkit::async::Completer<void> done(executor);
  toolkit::async::delay(d, executor).onComplete([done](const Future<void>&) { done.tryComplete(); });
  const auto id = token.onCancel([done] { done.tryComplete(); });
  Future<void> result = done.future();
  // Takes the listener off the token once the wait is over, so that repeated pauses do not pile up
  // listeners on it.
  result.onComplete([token, id](const Future<void>&) { token.removeOnCancel(id); });
  return result;
}

// The reservation: up to three tries while the point service answers busy.
Task<json::Json> reserve(StatePtr state, std::string deviceId, std::string region, std::optional<json::Json> previous) {
  const toolkit::async::CancelToken token = *state->cancel;
  for (int attempt = 1;; ++attempt) {
    requireCurrent(state);
    if (token.isCancelled()) throw PointFailure{"cancelled"};
    ReserveSpeedPointArgs args{.deviceId = deviceId,
                               .region = region,
                               .cancel = token,
                               .accountScope = state->scope,
                               .isCurrent = [weak = std::weak_ptr<detail::DownloadProbeState>(state)] {
                                 auto s = weak.lock();
                                 return s && s->current();
                               }};
    if (previous) {
      args.previousId = text(*previous, "id");
      args.previousToken = text(*previous, "token");
    }
    // Carries the code out of the handlers, because co_await is not allowed inside a catch block
    // and the pause has to come after them.
    std::string code;
    try {
      Task<json::Json> call = previous ? reserveAlternativeSpeedPoint(std::move(args)) : reserveSpeedPoint(std::move(args));
      json::Json lease = co_await call;
      co_return lease;
    } catch (const SpeedRecoveryFailure& f) {
      code = f.code();
    } catch (const PointFailure&) {
      throw;
    } catch (...) {
      code = "unavailable";
    }
    // A cancelled call can fail with some other code, so the token is asked before the code is
    // looked at.
    if (token.isCancelled()) throw PointFailure{"cancelled"};
    // "busy" on try 1 or 2 goes on to the pause; "busy" on try 3, or another code on any try, ends
    // the reservation.
    if (code != "busy" || attempt >= kReserveTries) throw PointFailure{leaseFailureCode(code)};
    Future<void> wait = pauseUnlessCancelled(*state->executor, state->args.limits.busyPause, token);
    co_await wait;
  }
}

// One download of n bytes from the lease's point; the timed one fills the run's bytes and
// elapsed time and reports progress.
Task<void> download(StatePtr state, json::Json lease, std::int64_t n, bool timed, DownloadProgress progress,
                    PointRun* run) {
  requireCurrent(state);
  const DownloadProbeLimits& limits = state->args.limits;
  const std::string address = text(lease, "url") + "/download?bytes=" + std::to_string(n);
  // The client is gone once cancel() or a reached cap has closed it; the flag tells the two apart.
  if (!state->client || state->cancelled) throw PointFailure{state->cancelled ? "cancelled" : "unavailable"};
  // The body must arrive unencoded and straight from the leased address, so that the bytes counted
  // are the bytes asked for.
  http::Options options{.headers = {{"authorization", "Bearer " + text(lease, "token")}, {"accept-encoding", "identity"}},
                        .connectTimeout = limits.connectTimeout,
                        .sendTimeout = limits.headTimeout,
                        .receiveTimeout = limits.headTimeout,
                        .followRedirects = false,
                        .maxResponseBytes = static_cast<std::size_t>(n)};
  http::StreamedResponse answer;
  try {
    Future<http::StreamedResponse> opened = state->client->stream(address, options, *state->cancel);
    answer = co_await opened;
  } catch (const PointFailure&) {
    throw;
  } catch (...) {
    throw failureOfHttp(std::current_exception());
  }
  requireCurrent(state);
  if (state->cancelled) throw PointFailure{"cancelled"};
  const std::optional<std::string> length = answer.headers.value("content-length");
  // The announced length must be exactly n: a missing length or a shorter body is refused before
  // any byte is timed.
  if (answer.statusCode != 200 || length != std::to_string(n) || answer.headers.contains("content-encoding")) {
    answer.body->cancel();
    throw PointFailure{"unavailable"};
  }
  // The clock starts once the response head is there, so connecting and waiting for the answer do
  // not lower the speed.
  const time::MonoTime started = state->now();
  time::MonoTime lastReport = started;
  std::int64_t total = 0;
  while (true) {
    std::optional<std::string> piece;
    try {
      Future<std::optional<std::string>> next = answer.body->next(limits.pieceTimeout);
      piece = co_await next;
    } catch (...) {
      // cancel() closes the client, which can break this read with a transport error; asking the
      // flag first reports "cancelled" instead of a connection failure.
      if (state->cancelled) throw PointFailure{"cancelled"};
      throw failureOfHttp(std::current_exception());
    }
    if (!piece) break;
    if (state->cancelled) throw PointFailure{"cancelled"};
    requireCurrent(state);
    total += static_cast<std::int64_t>(piece->size());
    // More than asked for is past the budget.
    if (total > n) throw PointFailure{"unavailable"};
    const time::MonoTime now = state->now();
    if (timed) {
      // Updated with each piece, so a transfer that breaks off midway still reports what it had
      // received.
      run->bytes = total;
      run->elapsed = now - started;
      if (now - lastReport >= limits.progressEvery) {
        lastReport = now;
        report(progress, DownloadStage::downloading, run->bytes, run->elapsed);
      }
    }
    // Looked at only when a piece has arrived; a transfer that stalls is ended by the piece
    // time-out instead.
    if (now - started >= (timed ? limits.downloadCap : limits.warmUpCap)) {
      // The cap: the client goes, which ends the transfer; what came so far counts.
      state->closeClient();
      break;
    }
  }
  if (timed) run->elapsed = state->now() - started;
}

// Steps 1 to 10 of a point; throws PointFailure.
Task<void> runPoint(StatePtr state, VpnPackage package, DownloadProgress progress, std::optional<json::Json> previous,
                    PointRun* run) {
  requireCurrent(state);
  // A lease left over from an earlier measurement is given back first. If that fails again, the
  // point ends here with nothing new leased, and the old lease stays pending.
  if (state->pendingRelease) {
    run->stage = "release";
    report(progress, DownloadStage::releasing, 0, {});
    const json::Json pending = *state->pendingRelease;
    bool released = false;
    try {
      Task<void> release = releaseSpeedPoint({.id = text(pending, "id"), .token = text(pending, "token"), .accountScope = state->scope});
      co_await release;
      released = true;
    } catch (...) {
      released = false;
    }
    if (!released) throw PointFailure{"release_pending"};
    state->pendingRelease.reset();
  }
  if (state->cancelled) throw PointFailure{"cancelled"};

  run->stage = "reserve";
  report(progress, DownloadStage::waiting, 0, {});
  std::string deviceId;
  try {
    Future<std::string> id = TrialOfferAnalytics::deviceId();
    deviceId = co_await id;
  } catch (...) {
    throw PointFailure{"unavailable"};
  }
  deviceId.erase(std::remove(deviceId.begin(), deviceId.end(), '-'), deviceId.end());
  requireCurrent(state);
  if (state->cancelled) throw PointFailure{"cancelled"};
  if (!package.location || package.location->empty()) throw PointFailure{"unavailable"};
  Task<json::Json> reservation = reserve(state, deviceId, *package.location, previous);
  json::Json lease = co_await reservation;
  // Recorded before any check of the lease, so that measureAtPoint also releases a lease that is
  // refused below.
  run->lease = lease;
  if (state->cancelled) throw PointFailure{"cancelled"};
  requireCurrent(state);

  const std::string url = text(lease, "url");
  if (!acceptableEndpoint(url)) {
    log::info(kTag, "the lease's endpoint is not acceptable: " + url);
    throw PointFailure{"unavailable"};
  }
  // An alternative with the address that has just failed would only repeat the failure, so it is
  // not tried.
  if (previous && url == text(*previous, "url")) throw PointFailure{"connection_failed"};
  const auto maxBytes = lease.find("max_bytes");
  const auto expires = lease.find("expires");
  // The grant must match exactly, a larger one is refused as well, and the expiry must be an
  // integer because it is read as one below.
  if (maxBytes == lease.end() || !maxBytes->is_number_integer() || maxBytes->get<std::int64_t>() != kGrantBytes ||
      expires == lease.end() || !expires->is_number_integer()) {
    log::info(kTag, "the lease's grant is not acceptable");
    throw PointFailure{"unavailable"};
  }
  bool hasTime = false;
  try {
    // This can throw when the time cannot be judged; that counts the same as a lease with no time
    // left.
    hasTime = speedGrantHasTime(expires->get<std::int64_t>());
  } catch (const SpeedRecoveryFailure& f) {
    log::info(kTag, "the lease's time cannot be judged: " + f.code());
    throw PointFailure{"unavailable"};
  }
  if (!hasTime) {
    log::info(kTag, "the lease has no time left by the server's clock (expires " + std::to_string(expires->get<std::int64_t>()) + ")");
    throw PointFailure{"unavailable"};
  }

  run->stage = "trust";
  // Only the lease's own certificates are trusted: no system roots.
  auto trust = std::make_shared<http::SecurityContext>(false);
  try {
    trust->addTrustedCertificatesPem(text(lease, "certificate_pem"));
  } catch (...) {
    throw PointFailure{"connection_failed"};
  }
  http::CurlAdapterSettings settings;
  settings.security = trust;
  settings.idleConnectionTimeout = state->args.limits.idleTimeout;
  // Goes with the "identity" request header: the body is counted as it arrives on the wire.
  settings.decompress = false;
  // A new client for each point, since the trusted certificates belong to one lease.
  state->client = http::HttpClient(http::BaseOptions{.connectTimeout = state->args.limits.connectTimeout},
                                   http::createHttpAdapter(*state->executor, settings));

  run->stage = "warmup";
  report(progress, DownloadStage::warming, 0, {});
  // Both downloads go through the same client, so the timed one can use the connection the warm-up
  // has opened.
  Task<void> warmUp = download(state, lease, kWarmUpBytes, false, progress, run);
  co_await warmUp;

  run->stage = "download";
  report(progress, DownloadStage::downloading, 0, {});
  Task<void> timed = download(state, lease, kTimedBytes, true, progress, run);
  co_await timed;
}

// Runs the steps for one point and cleans up after them however they end: errors of the steps are
// caught, the client is closed, and a lease that was obtained is released or kept as pending.
Task<PointOutcome> measureAtPoint(StatePtr state, VpnPackage package, DownloadProgress progress,
                                  std::optional<json::Json> previous, int attempt) {
  PointRun run;
  std::optional<PointFailure> failure;
  try {
    Task<void> steps = runPoint(state, package, progress, previous, &run);
    co_await steps;
  } catch (const PointFailure& f) {
    failure = f;
  } catch (...) {
    failure = PointFailure{"unavailable"};
  }
  if (failure) {
    run.failure = state->cancelled ? "cancelled" : failure->code;
    // An alternative is worth trying only after a socket error or time-out during the transfers of
    // the first attempt. A receive time-out in "warmup" on attempt 1 qualifies; the same on
    // attempt 2, or a failure in "reserve", does not.
    run.alternative = attempt == 1 && !state->cancelled && (run.stage == "warmup" || run.stage == "download") &&
                      failure->socketOrTimeout;
  } else {
    // The same limits as DownloadMeasurement::valid(): 65536 bytes in 500 ms are enough, 65535
    // bytes or 499 ms are a short sample.
    run.failure = run.bytes < 65536 || run.elapsed < std::chrono::milliseconds(500)
                      ? std::optional<std::string>("short_sample")
                      : std::nullopt;
    run.stage.reset();
    run.alternative = false;
  }
  // Closed before the release, so no transfer is still running on a lease that is given back.
  state->closeClient();
  if (run.lease) {
    report(progress, DownloadStage::releasing, run.bytes, run.elapsed);
    bool released = false;
    try {
      // Takes no cancel token, so a cancelled measurement still gives its lease back.
      Task<void> release = releaseSpeedPoint({.id = text(*run.lease, "id"), .token = text(*run.lease, "token"), .accountScope = state->scope});
      co_await release;
      released = true;
    } catch (const SpeedRecoveryFailure& f) {
      log::info(kTag, "release failed: " + f.code());
    } catch (...) {
      log::info(kTag, "release failed: " + toolkit::async::describe(std::current_exception()));
    }
    if (!released) {
      log::info(kTag, "the lease could not be released; it is kept for the next measurement");
      // Overrides even a good result: the bytes and the time stay, but the failure makes valid()
      // false. The next measurement starts by releasing this lease.
      state->pendingRelease = *run.lease;
      run.failure = "release_pending";
      // An empty stage means the download had ended, so the release is what failed; otherwise the
      // stage of the earlier failure is kept.
      if (!run.stage) run.stage = "release";
      run.alternative = false;
    }
  }
  // The cancel can arrive while the release is awaited, so it is checked again here.
  // "release_pending" wins because the lease is still held.
  if (state->cancelled && run.failure != "release_pending") {
    run.failure = "cancelled";
    run.alternative = false;
  }
  if (state->current()) recordEvent(package.id, package.location, run, attempt);
  co_return PointOutcome{DownloadMeasurement{run.bytes, run.elapsed, run.failure}, run.lease, run.alternative};
}

Task<DownloadMeasurement> runMeasure(StatePtr state, VpnPackage package, DownloadProgress progress) {
  // One measurement at a time: a second call is refused at once, before it touches the token, the
  // client or the gate of the running one.
  if (state->busy) {
    if (state->current()) {
      AppActionEvents::send(kEvent,
                            {{"result", "failed"}, {"reason", "release_pending"}, {"stage", "reserve"}, {"bytes", 0}, {"elapsed_ms", 0}},
                            true);
    }
    co_return DownloadMeasurement{0, {}, std::string("release_pending")};
  }
  state->busy = true;
  // Clears a cancel() that came between measurements, which therefore does not stop this one.
  state->cancelled = false;
  state->cancel = toolkit::async::CancelToken();
  // Must be matched by the leave below. The awaited work sits inside the try, so an error in it
  // still reaches that call.
  SpeedTestGate::enterBestLocation();
  DownloadMeasurement result{0, {}, std::string("unavailable")};
  try {
    Task<PointOutcome> first = measureAtPoint(state, package, progress, std::nullopt, 1);
    PointOutcome outcome = co_await first;
    // A second point is tried only when the first lease was really given back, so two leases are
    // not held at once.
    if (!state->cancelled && state->current() && outcome.alternative && !state->pendingRelease && outcome.lease) {
      Task<PointOutcome> second = measureAtPoint(state, package, progress, outcome.lease, 2);
      // The second outcome replaces the first entirely, also when it is a failure.
      outcome = co_await second;
    }
    result = outcome.measurement;
  } catch (...) {
    log::warning(kTag, "the measurement ended by an error: " + toolkit::async::describe(std::current_exception()));
  }
  SpeedTestGate::leaveBestLocation();
  state->closeClient();
  state->cancel.reset();
  state->busy = false;
  co_return result;
}

}  // namespace

HttpsDownloadProbe::HttpsDownloadProbe(HttpsDownloadProbeArgs args) {
  // Read from args before they are moved into the state. With no scope given, the account at
  // construction is captured, and later checks are made against that one.
  AccountRequestScope scope = args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  _state = std::make_shared<detail::DownloadProbeState>(std::move(args), std::move(scope));
  // The clock and the pauses of later measurements run on the executor that is current where the
  // probe is constructed.
  _state->executor = toolkit::async::Executor::current();
}

HttpsDownloadProbe::~HttpsDownloadProbe() = default;

Task<DownloadMeasurement> HttpsDownloadProbe::measure(VpnPackage package, DownloadProgress progress) {
  // The task receives its own share of the state, so a measurement that is still running does not
  // depend on the probe object.
  return runMeasure(_state, std::move(package), std::move(progress));
}

void HttpsDownloadProbe::cancel() {
  // Set before the client is closed, so a step whose read breaks finds the flag already true. The
  // lease and the busy mark are left to the running measurement, which still has to release and
  // finish.
  _state->cancelled = true;
  if (_state->cancel) _state->cancel->cancel("download measurement cancelled");
  _state->closeClient();
}

bool HttpsDownloadProbe::busy() const { return _state->busy; }
bool HttpsDownloadProbe::releasePending() const { return _state->pendingRelease.has_value(); }

}  // namespace korvel::app
