/*
 * Tracks one owner hold and one app gate in static state, and mirrors the owner hold to the runner
 * through a method channel. The public calls start coroutines that change this state and wake the
 * gate's waiters, then await the runner's answer. Because state can change during that wait,
 * arming compares a generation counter and the owner token afterwards before it keeps, restores or
 * drops anything. Deadlines come from one monotonic clock, and liveness is computed from them on
 * demand, so an expired hold stops counting without a timer here.
 */
#include "app/services/connection/hold/reconnect_hold.h"

#include <algorithm>
#include <memory>

#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace channels = toolkit::channels;
using async::Future;
using async::Task;

int ReconnectHold::_lastToken = 0;
int ReconnectHold::_lastGateToken = 0;
std::optional<int> ReconnectHold::ownerToken;
bool ReconnectHold::orphaned = false;
std::optional<time::MonoTime> ReconnectHold::_seriesStart;
std::optional<time::MonoTime> ReconnectHold::deadline;
std::optional<int> ReconnectHold::_appGateToken;
std::optional<time::MonoTime> ReconnectHold::_appGateDeadline;
std::optional<async::Completer<void>> ReconnectHold::_change;
int ReconnectHold::epoch = 0;
bool ReconnectHold::_checkWindowOpen = false;
std::optional<std::string> ReconnectHold::checkProxy;
int ReconnectHold::_generation = 0;
int ReconnectHold::unconfirmedHolds = 0;

namespace {

constexpr const char* kTag = "VPN";

struct Wiring {
  ReconnectHold::Config config;
  std::unique_ptr<channels::MethodChannel> channel;
};

// Allocated once and never destroyed, so the channel and configuration stay usable for calls made
// while other statics are being torn down.
Wiring& wiring() {
  static auto* w = new Wiring;
  return *w;
}

// What a native call that did not answer a value ended with, for the log.
std::string describeOutcome(const channels::MethodOutcome& outcome) { return outcome.debugString(); }

// Answers the channel's outcome, or a no-handler outcome without a messenger.
Future<channels::MethodOutcome> invoke(std::string method, channels::EncodableMap arguments) {
  const std::unique_ptr<channels::MethodChannel>& channel = wiring().channel;
  if (!channel) return async::makeReadyFuture(channels::MethodOutcome::noHandler());
  return channel->invokeMethod(std::move(method), channels::EncodableValue(std::move(arguments)));
}

channels::EncodableList textList(const std::vector<std::string>& texts) {
  channels::EncodableList out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.emplace_back(t);
  return out;
}

// Folds every ending into one answer: only a successful outcome carrying the boolean true counts
// as armed. A null or differently typed value, an error, a missing handler, a timeout or an
// exception all give false, so callers need no handling of their own.
Task<bool> armNativeTask(int token, ReconnectHoldPlan plan) {
  channels::EncodableMap arguments;
  arguments.set("token", token);
  arguments.set("nodes", textList(plan.nodes));
  arguments.set("excludedApps", textList(plan.excludedApps));
  arguments.set("allowDns", plan.allowDns);
  if (plan.engine) arguments.set("engine", *plan.engine);
  arguments.set("excludeSelf", plan.excludeSelf);
  // This is the span the runner is asked to hold for, 75 s; the wait for its answer is bounded
  // separately at 8 s.
  arguments.set("timeoutMs", ReconnectHold::kArmTimeoutMs);
  try {
    const channels::MethodOutcome outcome =
        co_await async::timeout(invoke("arm", std::move(arguments)), ReconnectHold::kNativeCallBound);
    if (outcome.isSuccess()) {
      const bool* armed = outcome.value().getIf<bool>();
      co_return armed != nullptr && *armed;
    }
    log::debug(kTag, "reconnect hold not armed: " + describeOutcome(outcome));
  } catch (const async::TimeoutException&) {
    // The runner did not answer in time: not armed.
  } catch (...) {
    log::debug(kTag, "reconnect hold not armed: " + async::describe(std::current_exception()));
  }
  co_return false;
}

// True when the runner answered the release with true.
Task<bool> releaseNativeConfirmedTask(std::optional<int> token) {
  // Leaving the token out, rather than sending a null, is how a release of whatever the runner
  // holds is expressed.
  channels::EncodableMap arguments;
  if (token) arguments.set("token", *token);
  try {
    const channels::MethodOutcome outcome =
        co_await async::timeout(invoke("release", std::move(arguments)), ReconnectHold::kNativeCallBound);
    if (!outcome.isSuccess()) {
      log::debug(kTag, "reconnect hold release: " + describeOutcome(outcome));
      co_return false;
    }
    const bool* released = outcome.value().getIf<bool>();
    co_return released != nullptr && *released;
  } catch (const async::TimeoutException&) {
    // The runner ends the hold at its own deadline in any case.
  } catch (...) {
    log::debug(kTag, "reconnect hold release: " + async::describe(std::current_exception()));
  }
  co_return false;
}

Task<> releaseNativeTask(std::optional<int> token) {
  channels::EncodableMap arguments;
  if (token) arguments.set("token", *token);
  try {
    const channels::MethodOutcome outcome =
        co_await async::timeout(invoke("release", std::move(arguments)), ReconnectHold::kNativeCallBound);
    if (!outcome.isSuccess()) log::debug(kTag, "reconnect hold release: " + describeOutcome(outcome));
  } catch (const async::TimeoutException&) {
    // The runner ends the hold at its own deadline in any case.
  } catch (...) {
    log::debug(kTag, "reconnect hold release: " + async::describe(std::current_exception()));
  }
}

Task<std::optional<int>> armTask(ReconnectHoldPlan plan) {
  using H = ReconnectHold;
  // Checked before any state changes, so a refused arm uses up no token and leaves an existing
  // owner alone. With a limit of 2, the third arm after two unconfirmed holds is refused.
  if (H::unconfirmedHolds >= H::kUnconfirmedLimit) {
    log::debug(kTag, "reconnect hold: " + std::to_string(H::unconfirmedHolds) +
                         " unconfirmed holds in a row; no new hold until a connect succeeds");
    co_return std::nullopt;
  }
  const int token = ++H::_lastToken;
  // Snapshot for the rollback below: a failed arm must hand the hold back to the earlier owner
  // with its own series and deadline, not the extended ones.
  const std::optional<int> previousOwner = H::ownerToken;
  const bool previousOrphaned = H::orphaned;
  const int generation = H::_generation;
  const std::optional<time::MonoTime> previousSeriesStart = H::_seriesStart;
  const std::optional<time::MonoTime> previousDeadline = H::deadline;

  H::ownerToken = token;
  H::orphaned = false;
  // An arm that takes over from an owner continues its series, so back-to-back arms cannot push
  // the hold past the ceiling.
  H::_extendDeadline(!previousOwner.has_value());
  ++H::epoch;
  H::_notifyGate();

  const bool ok = co_await H::_armNative(token, std::move(plan));
  if (H::_generation != generation) {
    // A release or a refused rearm forgot the hold while the runner armed it.
    H::_releaseNative(token).ignore();
    co_return std::nullopt;
  }
  if (ok) co_return token;
  // A false answer may only mean that the runner was slow, so the token is released in case the
  // arm still took effect. The result is ignored because the caller gets none either way.
  H::_releaseNative(token).ignore();
  // If a later arm took ownership during the wait, its state must stay. Otherwise, say token 2
  // failed while token 1 owned the hold, token 1 becomes owner again; the epoch stays raised.
  if (H::ownerToken == token) {
    if (!previousOwner) {
      H::_forget();
    } else {
      H::ownerToken = previousOwner;
      H::orphaned = previousOrphaned;
      H::_seriesStart = previousSeriesStart;
      H::deadline = previousDeadline;
      H::_notifyGate();
    }
  }
  co_return std::nullopt;
}

Task<bool> rearmTask(int token, ReconnectHoldPlan plan) {
  using H = ReconnectHold;
  if (H::ownerToken != token) co_return false;
  // An expired hold cannot be renewed; it is forgotten without calling the runner.
  if (!H::deadline || H::now() >= *H::deadline) {
    H::_forget();
    co_return false;
  }
  const bool ok = co_await H::_armNative(token, std::move(plan));
  // The owner may have changed while the runner answered, and then neither the extension nor the
  // forgetting may touch the newer hold.
  if (H::ownerToken == token) {
    if (ok) {
      H::_extendDeadline(false);
    } else {
      H::_forget();
    }
  }
  co_return ok;
}

// Local state goes first, so waiting requests are woken without waiting for the runner. A stale
// token leaves the current owner untouched.
Task<> releaseTask(int token) {
  if (ReconnectHold::ownerToken == token) ReconnectHold::_forget();
  co_await ReconnectHold::_releaseNative(token);
}

// Closes the app gate and forgets the hold.
void forgetEveryHold() {
  using H = ReconnectHold;
  if (H::_appGateToken) {
    H::_appGateToken.reset();
    H::_appGateDeadline.reset();
    H::_notifyGate();
  }
  H::_forget();
}

Task<> releaseAllTask() {
  forgetEveryHold();
  co_await ReconnectHold::_releaseNative(std::nullopt);
}

Task<bool> releaseAllConfirmedTask() {
  forgetEveryHold();
  const Task<bool> releasing = releaseNativeConfirmedTask(std::nullopt);
  co_return co_await releasing;
}

}  // namespace

void ReconnectHold::configure(Config config) {
  Wiring& w = wiring();
  w.channel.reset();
  if (config.messenger != nullptr) w.channel = std::make_unique<channels::MethodChannel>(kChannel, *config.messenger);
  // Moved only after the messenger has been read from it for the channel.
  w.config = std::move(config);
  reset();
}

void ReconnectHold::reset() {
  // Whoever waited at the gate of the previous state goes on.
  if (_change) _change->tryComplete();
  _change.reset();
  _lastToken = 0;
  _lastGateToken = 0;
  ownerToken.reset();
  orphaned = false;
  _seriesStart.reset();
  deadline.reset();
  _appGateToken.reset();
  _appGateDeadline.reset();
  epoch = 0;
  _checkWindowOpen = false;
  checkProxy.reset();
  _generation = 0;
  unconfirmedHolds = 0;
}

const ReconnectHold::Config& ReconnectHold::config() { return wiring().config; }

time::MonoTime ReconnectHold::now() {
  if (async::Executor* e = wiring().config.executor) return e->now();
  return async::detail::requireCurrentExecutor("ReconnectHold").now();
}

Future<std::optional<int>> ReconnectHold::arm(ReconnectHoldPlan plan) { return armTask(std::move(plan)).future(); }

Future<bool> ReconnectHold::rearm(int token, ReconnectHoldPlan plan) { return rearmTask(token, std::move(plan)).future(); }

Future<void> ReconnectHold::release(int token) { return releaseTask(token).future(); }

Future<void> ReconnectHold::releaseAll() { return releaseAllTask().future(); }

Future<bool> ReconnectHold::releaseAllConfirmed() { return releaseAllConfirmedTask().future(); }

void ReconnectHold::orphan(int token) {
  if (ownerToken != token) return;
  // Owner and deadline stay set, so the hold still counts as live until it is released or expires.
  orphaned = true;
  _notifyGate();
}

int ReconnectHold::openAppGate() {
  // Counting down keeps gate tokens apart from the positive owner tokens and from 0. Opening a
  // second gate replaces the first, whose later close then does nothing.
  const int gate = --_lastGateToken;
  _appGateToken = gate;
  _appGateDeadline = now() + kAppGateSpan;
  ++epoch;
  _notifyGate();
  return gate;
}

void ReconnectHold::closeAppGate(int gate) {
  if (_appGateToken != gate) return;
  _appGateToken.reset();
  _appGateDeadline.reset();
  _notifyGate();
}

void ReconnectHold::setCheckWindow(bool open) {
  // Done before the early return, so closing an already closed window still drops the proxy.
  if (!open) checkProxy.reset();
  if (open == _checkWindowOpen) return;
  _checkWindowOpen = open;
  _notifyGate();
}

std::optional<int> ReconnectHold::currentToken() {
  const int* token = async::Zone::current().get(_zoneKey);
  if (token == nullptr) return std::nullopt;
  return *token;
}

bool ReconnectHold::ownerLive() { return ownerToken && deadline && now() < *deadline; }

bool ReconnectHold::appGateLive() { return _appGateToken && _appGateDeadline && now() < *_appGateDeadline; }

// Expired deadlines are left out: with the owner's at 75 s and the gate's at 150 s the answer is
// 150 s, and at 150 s exactly there is none.
std::optional<time::MonoTime> ReconnectHold::_latestDeadline() {
  std::optional<time::MonoTime> latest;
  if (ownerLive()) latest = deadline;
  if (appGateLive() && (!latest || *_appGateDeadline > *latest)) latest = _appGateDeadline;
  return latest;
}

void ReconnectHold::_extendDeadline(bool newSeries) {
  const time::MonoTime at = now();
  if (newSeries || !_seriesStart) _seriesStart = at;
  // With a series begun at 0 s, an extension at 60 s gives min(135, 150) = 135 s, and one at 100 s
  // gives min(175, 150) = 150 s.
  deadline = std::min(at + kArmSpan, *_seriesStart + kSeriesCeiling);
}

void ReconnectHold::_forget() {
  // Raised even when there is no owner, so that an arm still in flight sees that its hold was
  // dropped.
  ++_generation;
  ownerToken.reset();
  orphaned = false;
  _seriesStart.reset();
  deadline.reset();
  _notifyGate();
}

void ReconnectHold::_notifyGate() {
  // Taken out of the field before completing, so a waiter that resumes and waits again installs a
  // fresh completer instead of meeting the finished one. The reset is needed because a moved-from
  // optional still holds a value.
  std::optional<async::Completer<void>> taken = std::move(_change);
  _change.reset();
  if (taken) taken->tryComplete();
}

Future<bool> ReconnectHold::_armNative(int token, ReconnectHoldPlan plan) {
  return armNativeTask(token, std::move(plan)).future();
}

Future<void> ReconnectHold::_releaseNative(std::optional<int> token) { return releaseNativeTask(token).future(); }

}  // namespace korvel::app
