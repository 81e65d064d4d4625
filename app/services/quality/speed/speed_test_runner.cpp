/*
 * Runs one speed test as a coroutine and turns its ending into a property map. runTest prepares
 * the shared state and awaits measure, which leases a point, probes it and downloads; whatever
 * measure throws becomes a result and a reason. After that the transport is closed, the lease
 * given back and the event built. measure fills the figures as it goes, so a test that ends early
 * still reports its probes. cancel reaches the coroutine through the shared state, which has room
 * for one transport and one token, so runs must not overlap.
 */
#include "app/services/quality/speed/speed_test_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <utility>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api/speed_recovery_failure.h"
#include "app/services/quality/diagnostics/quality_props.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/cancel_token.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/security_context.h"
#include "platform/toolkit/io/net/socket_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kTag = "SpeedTest";

// A finished outcome: a result and a reason.
struct Outcome {
  std::string result;
  std::string reason;
};

// A missing or non-string field gives an empty text instead of an exception.
std::string textOf(const json::Json& reply, const char* key) {
  auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Looks at the raw reply, apart from SpeedGrant::parse, so a lease whose grant is unusable can
// still be given back if it carries both texts.
bool hasTexts(const json::Json& reply) {
  if (!reply.is_object()) return false;
  auto id = reply.find("id");
  auto token = reply.find("token");
  return id != reply.end() && id->is_string() && token != reply.end() && token->is_string();
}

// Cuts off the fraction: 1999 microseconds give 1.
std::int64_t wholeMillis(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// An exception_ptr can be examined only by rethrowing it. The empty catch-all lets every other
// type go on to the HTTP check, which adds the three time-out kinds of the client.
bool isTimeout(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::async::TimeoutException&) {
    return true;
  } catch (...) {
  }
  const http::HttpException* e = http::asHttpException(error);
  return e != nullptr && (e->kind() == http::FailureKind::connectTimeout || e->kind() == http::FailureKind::sendTimeout ||
                          e->kind() == http::FailureKind::receiveTimeout);
}

// A refused certificate counts here as well as a failed handshake.
bool isTlsError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const http::TlsException&) {
    return true;
  } catch (...) {
  }
  const http::HttpException* e = http::asHttpException(error);
  return e != nullptr && (e->kind() == http::FailureKind::badCertificate || e->cause() == http::FailureCause::tlsHandshake);
}

// Protocol errors of the HTTP exchange count as connection errors too. outcomeOf asks isTlsError
// first, so an error that fits both is reported as "tls_failed".
bool isConnectionError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::io::net::SocketException&) {
    return true;
  } catch (...) {
  }
  const http::HttpException* e = http::asHttpException(error);
  return e != nullptr && (http::isSocketCause(e->cause()) || e->kind() == http::FailureKind::connectionError ||
                          e->cause() == http::FailureCause::httpProtocol);
}

}  // namespace

namespace detail {

struct SpeedTestRunnerState {
  // The runner and its coroutine each hold a share of this state, so destroying the runner during
  // a test does not pull it away from the coroutine.
  SpeedTestRunnerOps ops;
  toolkit::async::Executor* executor = nullptr;
  bool cancelled = false;
  bool running = false;
  // Set while a test runs and empty once it has wound up, like leaseToken, so cancel must check
  // both.
  std::shared_ptr<TunnelSpeedTransport> transport;
  std::optional<toolkit::async::CancelToken> leaseToken;

  time::MonoTime now() const { return executor->clock().now(); }
};

}  // namespace detail

namespace {

using StatePtr = std::shared_ptr<detail::SpeedTestRunnerState>;

// How a test ended, as its result and reason.
Outcome outcomeOf(const std::exception_ptr& error, bool cancelled) {
  try {
    std::rethrow_exception(error);
  } catch (const Outcome& o) {
    // Thrown by measure with the result and reason already decided, so it passes through
    // unchanged, even after a cancel.
    return o;
  } catch (const SpeedAbort& a) {
    // A cancel outweighs the abort's own reason: "vpn_down" with the flag set is reported as
    // "cancelled".
    return {"aborted", cancelled ? "cancelled" : a.reason()};
  } catch (const SpeedFailure& f) {
    return {f.code() == "budget_exceeded" ? "budget" : "failed", f.code()};
  } catch (...) {
  }
  if (isTimeout(error)) return {"timeout", "time_cap"};
  // Asked before the TLS and connection checks because cancel closes the transport, and an error
  // that follows may be no more than the effect of that. It would otherwise be reported as
  // "connection_failed".
  if (cancelled) return {"aborted", "cancelled"};
  if (isTlsError(error)) return {"failed", "tls_failed"};
  if (isConnectionError(error)) return {"failed", "connection_failed"};
  return {"failed", "other"};
}

// Steps 2 to 10 of a test; the figures fill as it goes. Throws what ends it early.
Task<void> measure(StatePtr state, SpeedTestRequest request, CurrencyTest isAlive, AccountRequestScope scope,
                   CurrencyTest ownerCheck, time::MonoTime start, SpeedTestFigures* figures,
                   std::shared_ptr<std::optional<json::Json>> leaseReply) {
  // The reference stays valid across suspensions because the coroutine holds its own share of the
  // state.
  const SpeedTestLimits& limits = state->ops.limits;
  auto elapsed = [state, start] { return state->now() - start; };
  // An empty check counts as a tunnel that is up.
  auto alive = [isAlive] { return !isAlive || isAlive(); };
  if (!alive()) throw Outcome{"no_vpn", "vpn_down"};
  // Settled before anything is reserved, so a test without a usable region leaves no lease to give
  // back.
  if (!request.region || !SpeedTestRunner::validRegion(*request.region)) throw Outcome{"no_lease", "region_unknown"};

  Future<std::string> idSource = state->ops.deviceId();
  std::string deviceId = co_await idSource;
  deviceId.erase(std::remove(deviceId.begin(), deviceId.end(), '-'), deviceId.end());
  // cancel can run while the coroutine is suspended, so the flag is read again after a wait,
  // before the next step starts.
  if (state->cancelled) throw SpeedAbort("cancelled");

  toolkit::async::CancelToken token;
  // Stored before the request goes out, so that cancel can reach a reservation still in flight.
  state->leaseToken = token;
  ReserveSpeedPointArgs args{.deviceId = deviceId,
                             .region = *request.region,
                             .cancel = token,
                             .accountScope = scope,
                             .isCurrent = ownerCheck};
  Task<json::Json> reservation = state->ops.reserve(std::move(args));
  const Future<json::Json> lease = reservation.future();
  // A lease that comes, even late, is kept so that it is given back.
  lease.onComplete([leaseReply](const Future<json::Json>& done) {
    // The callback has its own share of leaseReply, so a reply that arrives after the first wait
    // gave up still has a place to go.
    if (!done.hasError()) *leaseReply = done.value();
  });
  json::Json reply;
  bool waitRanOut = false;
  std::exception_ptr leaseFailure;
  try {
    // The device id lookup has already used part of the time. If 16 s of 15 have gone, the wait is
    // zero and not -1 s.
    const time::Duration left = std::max(limits.whole - elapsed(), time::Duration::zero());
    Future<json::Json> bounded = toolkit::async::timeout(lease, left, *state->executor);
    reply = co_await bounded;
  } catch (const toolkit::async::TimeoutException&) {
    // C++ allows no co_await inside a catch handler, so the handlers just note what happened and
    // the second wait stands after them.
    waitRanOut = true;
  } catch (...) {
    leaseFailure = std::current_exception();
  }
  if (waitRanOut) {
    // The test is already lost here and ends as "lease_timeout" either way. The extra wait gives a
    // late lease the chance to reach leaseReply, from where runTest releases it; the request is
    // cancelled once this wait has run out too.
    bool graceRanOut = false;
    try {
      Future<json::Json> late = toolkit::async::timeout(lease, limits.leaseGrace, *state->executor);
      co_await late;
    } catch (const toolkit::async::TimeoutException&) {
      graceRanOut = true;
    } catch (...) {
    }
    if (graceRanOut) token.cancel("speed_test_lease_timeout");
    throw Outcome{"timeout", "lease_timeout"};
  }
  if (leaseFailure) {
    try {
      std::rethrow_exception(leaseFailure);
    } catch (const SpeedAbort&) {
      // An abort keeps its own type, so that outcomeOf reports it as "aborted" and not as
      // "no_lease".
      throw;
    } catch (...) {
    }
    // Cancelling the token can itself make the reservation fail, so the flag is checked before the
    // failure is read as a refused lease.
    if (state->cancelled) throw SpeedAbort("cancelled");
    throw Outcome{"no_lease", SpeedTestRunner::_leaseReason(leaseFailure)};
  }

  const std::optional<SpeedGrant> grant = SpeedGrant::parse(reply);
  if (!grant) throw Outcome{"failed", "invalid_grant"};
  if (state->cancelled) throw SpeedAbort("cancelled");

  const std::shared_ptr<TunnelSpeedTransport> transport = state->transport;
  for (int i = 0; i < limits.maxProbes; ++i) {
    if (state->cancelled) throw SpeedAbort("cancelled");
    if (!alive()) throw SpeedAbort("vpn_down");
    // The phase is counted from the start of the test, not from the first probe. If 8.2 s have
    // gone, 0.8 s remain and the probe gets that instead of 1.5 s. With nothing left the loop just
    // ends and the download still follows.
    const time::Duration left = limits.latencyPhase - elapsed();
    if (left <= time::Duration::zero()) break;
    // Counted before the answer is awaited, so a probe without a round-trip time shows up as loss
    // in buildProps.
    ++figures->probesSent;
    Task<std::optional<std::int64_t>> probe = transport->ping(*grant, std::min(left, limits.probe));
    const std::optional<std::int64_t> rtt = co_await probe;
    if (rtt) figures->rtts.push_back(*rtt);
  }

  if (state->cancelled) throw SpeedAbort("cancelled");
  if (!alive()) throw SpeedAbort("vpn_down");
  const time::Duration left = limits.whole - elapsed();
  if (left <= time::Duration::zero()) throw Outcome{"timeout", "time_cap"};
  // Handed to the transport so that a cancel or a lost tunnel can be noticed in the middle of the
  // transfer.
  std::function<bool()> downloadAlive = [state, alive] { return !state->cancelled && alive(); };
  Task<SpeedDownload> transfer = transport->download(*grant, request.budget.bytes, left, downloadAlive);
  // Stored before the checks below, so the event still carries the byte count when the download is
  // then rejected.
  figures->download = co_await transfer;
  if (figures->download->totalBytes > request.budget.bytes) throw Outcome{"budget", "budget_exceeded"};
  // Either shortfall is enough: with the default limits, 300000 bytes in 40 ms are a
  // "short_sample" for lack of time.
  if (figures->download->measuredBytes < limits.minSampleBytes ||
      figures->download->measuredDuration < limits.minSampleDuration) {
    throw Outcome{"failed", "short_sample"};
  }
  figures->result = "ok";
  // A transfer cut off by time but with a large enough sample stays "ok"; the reason just notes
  // the cap.
  if (figures->download->timeCapped) figures->reason = "time_cap";
}

Task<std::optional<json::Json>> runTest(StatePtr state, SpeedTestRequest request, CurrencyTest isCurrent,
                                        CurrencyTest isAlive) {
  // Taken first, so the device id lookup and the wait for the lease count towards the time limits
  // and "elapsed_ms".
  const time::MonoTime start = state->now();
  // Captured once and used for the reservation, the ownership check and the release, so the lease
  // goes back under the scope that took it.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest ownerCheck = [scope, isCurrent] { return scope.isCurrentNativeSession() && (!isCurrent || isCurrent()); };
  // Clears the flag of an earlier run, which also means that a cancel made before this point does
  // not affect this test.
  state->cancelled = false;
  state->running = true;
  state->transport = state->ops.transport();
  SpeedTestFigures figures;
  auto leaseReply = std::make_shared<std::optional<json::Json>>();
  std::exception_ptr failure;
  try {
    Task<void> steps = measure(state, request, isAlive, scope, ownerCheck, start, &figures, leaseReply);
    co_await steps;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const Outcome outcome = outcomeOf(failure, state->cancelled);
    figures.result = outcome.result;
    figures.reason = outcome.reason;
    // These reasons say little about the cause, so the error's own description goes to the log.
    if (outcome.reason == "other" || outcome.reason == "connection_failed" || outcome.reason == "tls_failed") {
      log::info(kTag, "the test failed: " + toolkit::async::describe(failure));
    }
  }
  // Measured before the release, whose wait of up to 20 s by default is therefore not part of
  // "elapsed_ms".
  figures.elapsed = state->now() - start;
  if (state->transport) state->transport->close();
  // From here on cancel finds neither a transport nor a token, so it cannot disturb the release.
  state->transport.reset();
  state->leaseToken.reset();
  // Done for any result and ahead of the ownership check below, so an aborted test or a changed
  // account does not skip giving the lease back.
  if (*leaseReply && hasTexts(**leaseReply)) {
    try {
      Task<void> release = state->ops.release(
          {.id = textOf(**leaseReply, "id"), .token = textOf(**leaseReply, "token"), .accountScope = scope});
      Future<void> bounded = toolkit::async::timeout(release.future(), state->ops.limits.release, *state->executor);
      co_await bounded;
    } catch (...) {
      // Left to the recovery journal: the record stays and is given back at the next lease.
      log::info(kTag, "the lease was not released: " + toolkit::async::describe(std::current_exception()));
    }
  }
  // Lowered after the release has ended or timed out, so running() covers the clean-up as well.
  state->running = false;
  log::info(kTag, std::string("test ended: ") + speedTestTriggerName(request.trigger) + " " + figures.result + " " +
                      figures.reason.value_or("-"));
  if (!ownerCheck()) co_return std::nullopt;
  json::Json props = SpeedTestRunner::buildProps(request, figures);
  try {
    // A recorder that throws does not cost the caller the properties, which are returned all the
    // same.
    if (state->ops.record) state->ops.record(props);
  } catch (...) {
    log::info(kTag, "the event was not recorded");
  }
  co_return props;
}

}  // namespace

SpeedTestRunner::SpeedTestRunner(SpeedTestRunnerOps ops) : _state(std::make_shared<detail::SpeedTestRunnerState>()) {
  // Only the operations left empty are filled in, so a caller can replace some and keep the
  // defaults for the rest.
  if (!ops.deviceId) ops.deviceId = [] { return TrialOfferAnalytics::deviceId(); };
  if (!ops.transport) ops.transport = [] { return std::make_shared<TunnelSpeedTransport>(); };
  if (!ops.record) ops.record = [](const json::Json& props) { SpeedTestRunner::_record(props); };
  if (!ops.reserve) ops.reserve = [](ReserveSpeedPointArgs args) { return reserveSpeedPoint(std::move(args)); };
  if (!ops.release) ops.release = [](ReleaseSpeedPointArgs args) { return releaseSpeedPoint(std::move(args)); };
  _state->ops = std::move(ops);
  _state->executor = toolkit::async::Executor::current();
}

SpeedTestRunner::~SpeedTestRunner() = default;

Task<std::optional<json::Json>> SpeedTestRunner::run(SpeedTestRequest request, CurrencyTest isCurrent,
                                                     CurrencyTest isAlive) {
  // The executor of the test's own caller (the runner outlives any one executor in tests).
  _state->executor = toolkit::async::Executor::current();
  return runTest(_state, std::move(request), std::move(isCurrent), std::move(isAlive));
}

void SpeedTestRunner::cancel() {
  // Raised before the token and the transport are touched, so that an error they set off already
  // finds the flag when outcomeOf sorts it.
  _state->cancelled = true;
  if (_state->leaseToken) _state->leaseToken->cancel("speed_test_cancelled");
  if (_state->transport) _state->transport->close();
}

bool SpeedTestRunner::running() const { return _state->running; }

bool SpeedTestRunner::validRegion(const std::string& region) {
  // Compiled once, on first use. The whole text must match: "de-fra" passes, "d" and "DE" do not.
  static const std::regex pattern(regionPattern);
  return std::regex_match(region, pattern);
}

std::string SpeedTestRunner::_leaseReason(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const SpeedRecoveryFailure& f) {
    const std::string& code = f.code();
    // These codes go into the event as they are; other codes are folded into "unavailable", which
    // keeps the set of reasons small.
    if (code == "busy" || code == "rate_limited" || code == "release_pending" || code == "account_changed") return code;
    return "unavailable";
  } catch (...) {
  }
  // A failure without a status, or with one not listed here, falls through to "unavailable".
  if (const http::HttpException* e = http::asHttpException(failure)) {
    const std::optional<int> status = e->statusCode();
    if (status == 404) return "unsupported";
    if (status == 409) return "busy";
    if (status == 429) return "rate_limited";
  }
  return "unavailable";
}

json::Json SpeedTestRunner::buildProps(const SpeedTestRequest& request, const SpeedTestFigures& figures) {
  // Values that were not measured are entered as null rather than as zero, so a missing figure
  // cannot be mistaken for a measured one.
  json::Json props = json::Json::object();
  const std::optional<long long> serviceId = QualityProps::serviceId(request.serviceId);
  props["service_id"] = serviceId ? json::Json(*serviceId) : json::Json();
  props["protocol"] = request.protocol;
  props["network"] = request.networkType;
  props["via"] = "tunnel";
  props["trigger"] = speedTestTriggerName(request.trigger);
  props["region"] = request.region ? json::Json(*request.region) : json::Json();
  props["result"] = figures.result;
  props["reason"] = figures.reason ? json::Json(*figures.reason) : json::Json();
  json::Json kbps;
  // These bounds equal the defaults in SpeedTestLimits but are fixed here, so changing a runner's
  // limits does not move them.
  if (figures.download && figures.download->measuredBytes >= 262144 &&
      figures.download->measuredDuration >= std::chrono::milliseconds(50)) {
    const std::int64_t ms =
        std::chrono::duration_cast<std::chrono::microseconds>(figures.download->measuredDuration).count() / 1000;
    // Bits per millisecond are the same as kilobits per second: 2500000 bytes in 2000 ms are
    // 20000000 / 2000 = 10000. The check on ms keeps the division away from zero.
    if (ms > 0) kbps = static_cast<std::int64_t>(std::llround(static_cast<double>(figures.download->measuredBytes) * 8.0 / static_cast<double>(ms)));
  }
  props["down_kbps"] = kbps;
  props["bytes_down"] = figures.download ? figures.download->totalBytes : 0;
  props["elapsed_ms"] = wholeMillis(figures.elapsed);
  json::Json rtt;
  json::Json jitter;
  if (!figures.rtts.empty()) {
    // A copy is sorted because the jitter below needs the order of measurement. The median of an
    // even count is the upper middle value: 10, 20, 30, 40 gives index 2, so 30.
    std::vector<std::int64_t> sorted = figures.rtts;
    std::sort(sorted.begin(), sorted.end());
    rtt = sorted[sorted.size() / 2];
  }
  if (figures.rtts.size() >= 2) {
    // Jitter is the mean absolute step between neighbouring times: 20, 26, 23 has steps of 6 and
    // 3, and 4.5 rounds to 5. Probes without an answer are not in the list, so neighbours need not
    // be consecutive probes.
    double sum = 0;
    for (std::size_t i = 1; i < figures.rtts.size(); ++i) sum += std::abs(static_cast<double>(figures.rtts[i] - figures.rtts[i - 1]));
    jitter = static_cast<std::int64_t>(std::llround(sum / static_cast<double>(figures.rtts.size() - 1)));
  }
  props["rtt_ms"] = rtt;
  props["jitter_ms"] = jitter;
  json::Json loss;
  // With no probe sent the loss stays null, which also avoids dividing by zero. For 8 sent and 7
  // answered, 12.5 rounds to 13.
  if (figures.probesSent > 0) {
    const int lost = figures.probesSent - static_cast<int>(figures.rtts.size());
    loss = static_cast<std::int64_t>(std::llround(static_cast<double>(lost) * 100.0 / figures.probesSent));
  }
  props["loss_pct"] = loss;
  props["request_id"] =
      request.trigger == SpeedTestTrigger::agent && request.requestId ? json::Json(*request.requestId) : json::Json();
  return QualityProps::clean(props);
}

void SpeedTestRunner::_record(const json::Json& props) {
  try {
    // The outcome of the recording is not awaited. The catch below deals with an exception thrown
    // by the call itself.
    TrialOfferAnalytics::recordEvent(kEvent, props).ignore();
  } catch (...) {
    log::info(kTag, "the event was not recorded");
  }
}

}  // namespace korvel::app
