/*
 * Sets a session up over a carrier connection and takes it down again. newSession exchanges limits
 * with the node, wraps the carrier in a resumable stream when that feature was agreed, sets the
 * credit windows and then starts the writer, overflow, reader and maintenance tasks. failWithClose
 * records the first cause, empties the flows under the mutex and cancels the task group.
 * carrierWatcher, spawned before the exchange, sees the ended token and closes or aborts the
 * carrier.
 */
#include "native/draxo/core/session/session.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/carrier/carrier_abilities.h"

namespace korvel::core::draxo {
namespace {

constexpr auto kHandshakeBound = std::chrono::seconds(10);
constexpr std::uint64_t kInitialCredit64K = 65536;

// The offer with the features that the options imply appended (copying the list).
Limits offerOf(const Options& options) {
  Limits offer = options.Limits.Protocol.empty() ? DefaultLimits() : options.Limits;
  std::vector<std::string> features = offer.Features;
  if (options.Resume && !contains(features, kFeatureCarrierResume)) features.emplace_back(kFeatureCarrierResume);
  // The session grants its node its own window at once (sessionWindowLocked), so the
  // selected connection window is only what it may grow to.
  if (!contains(features, kFeatureInitialCredit64K)) features.emplace_back(kFeatureInitialCredit64K);
  offer.Features = std::move(features);
  return offer;
}

// The replay buffer of a resumable carrier holds at most this much.
constexpr std::size_t kResumeBufferCap = 2 * 1024 * 1024;

// dial is taken by value so that it lives in this coroutine's frame until the dialing ends; a
// lambda coroutine reads its captures from the callable itself.
asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> redialWith(ResumeDial dial, Limits selection,
                                                                          runtime::CancelToken token) {
  auto dialing = dial(std::move(token), std::move(selection));
  co_return co_await std::move(dialing);
}

resumeRedial resumeRedialOf(ResumeDial dial, Limits selection) {
  return [dial = std::move(dial), selection = std::move(selection)](runtime::CancelToken token) {
    return redialWith(dial, selection, std::move(token));
  };
}

// The carrier must offer CarrierCloser, which the watcher has checked before it spawns this.
asio::awaitable<void> closeGracefully(std::shared_ptr<runtime::Conn> carrier, runtime::Chan<runtime::Error> result) {
  runtime::Error closed = co_await carrier->as<CarrierCloser>()->closeGracefully();
  result.trySend(std::move(closed));
}

}  // namespace

// done hangs off the background token, not the parent: a cancelled parent ends ctx and the tasks,
// while done is cancelled by failWithClose or the destructor.
Session::Session(runtime::Runtime& runtime, std::shared_ptr<runtime::Conn> conn, Options opts,
                 const runtime::CancelToken& parent)
    : rt(runtime),
      carrier(std::move(conn)),
      options(std::move(opts)),
      tasks(runtime, parent),
      ctx(tasks.token()),
      done(runtime::CancelToken::background().withCancel()) {
  lastReceived = rt.now();
}

Session::~Session() { done.cancel(); }

asio::awaitable<runtime::Result<std::shared_ptr<Session>>> newSession(runtime::Runtime& rt,
                                                                     runtime::CancelToken parent,
                                                                     std::shared_ptr<runtime::Conn> carrier,
                                                                     Options options) {
  Limits offer = offerOf(options);
  if (auto invalid = offer.Validate(false)) co_return invalid;

  auto s = std::make_shared<Session>(rt, std::move(carrier), std::move(options), parent);
  // Spawned before the exchange so that a time-out or a cancelled parent also takes down the
  // carrier the exchange is using.
  s->tasks.spawn(Session::carrierWatcher(s));

  std::weak_ptr<Session> weak = s;
  // The time-out ends the session's token with a cause that the exchange turns into the
  // time-out of the step it was at.
  const auto timeout = rt.scheduleAt(rt.now() + kHandshakeBound, [weak] {
    if (auto alive = weak.lock()) {
      alive->tasks.cancel(runtime::Error::make(runtime::ErrorKind::deadlineExceeded,
                                               "draxo: limits exchange timeout (" +
                                                   std::to_string(kHandshakeBound.count()) + " s)"));
    }
  });
  runtime::Result<Limits> selected = co_await Session::handshake(s, offer);
  rt.cancelWake(timeout);

  if (!selected) {
    s->tasks.cancel();
    s->abortCarrier();
    co_return selected.error();
  }
  // The token may have ended just as the exchange succeeded; such a session is not started.
  if (s->ctx.isDone()) {
    runtime::Error ended = s->ctx.err();
    s->tasks.cancel();
    co_return ended;
  }
  s->limits = std::move(*selected);
  if (contains(s->limits.Features, kFeatureCarrierResume)) {
    // Without a redial there is nothing to resume with.
    if (!s->options.resumeDial) {
      s->tasks.cancel();
      co_return FeatureUnsupported.err();
    }
    // A ConnectionWindow of 8 MiB gives a 2 MiB replay buffer, one of 1 MiB gives 1 MiB.
    const std::size_t limit = std::min<std::size_t>(s->limits.ConnectionWindow, kResumeBufferCap);
    auto stream = newResumeStream(rt, s->ctx, s->carrier, limit, resumeRedialOf(s->options.resumeDial, s->limits));
    // carrierWatcher is already spawned and reads carrier under this mutex, so the swap takes it
    // too.
    std::lock_guard lock(s->mu);
    s->resume = stream;
    s->carrier = std::move(stream);
  }
  s->sendLimit = s->limits.ConnectionWindow;
  s->recvLimit = s->limits.ConnectionWindow;
  s->sessionBase = std::min<std::uint64_t>(s->limits.ConnectionWindow, kSessionBaseWindow);
  // Without a shared budget the session gets its own, for the part of the connection window above
  // its base. The min above keeps the subtraction from wrapping; a window no larger than
  // kSessionBaseWindow gives a budget of 0.
  s->budget = s->options.Budget ? s->options.Budget
                                : std::make_shared<ReceiveBudget>(s->limits.ConnectionWindow - s->sessionBase);
  const bool smallStart = contains(s->limits.Features, kFeatureInitialCredit64K);
  // With a ConnectionWindow of 1048576, recvLimit starts at 65536 while sendLimit stays at
  // 1048576; a window of 32768 is left as it is.
  if (smallStart && s->recvLimit > kInitialCredit64K) s->recvLimit = kInitialCredit64K;
  s->guard = s->options.Guard;
  if (smallStart && !s->guard) {
    // The node's first 64 KiB grow to the session's own window before anything else goes.
    std::lock_guard lock(s->mu);
    (void)s->grantSessionLocked();
  }
  // Comes last: several fields above are set without the mutex, which works only while the reader,
  // writer and other tasks are not yet running.
  s->start();
  co_return s;
}

void Session::start() {
  auto self = shared_from_this();
  tasks.spawn(writer(self));
  tasks.spawn(drainOverflow(self));
  tasks.spawn(reader(self));
  tasks.spawn(maintenance(self));
}

asio::awaitable<void> Session::carrierWatcher(std::shared_ptr<Session> s) {
  co_await s->ctx.done();
  bool graceful = false;
  std::shared_ptr<runtime::Conn> carrier;
  {
    std::lock_guard lock(s->mu);
    graceful = s->gracefulClose;
    carrier = s->carrier;
  }
  // A resumable stream ends with the session's token and takes its carrier along.
  auto* closer = carrier->as<CarrierCloser>();
  if (closer == nullptr) {
    carrier->close();
    co_return;
  }
  if (!graceful) {
    closer->abort();
    co_return;
  }
  // An orderly close runs on its own; when it has not ended within the bound, abort.
  runtime::Chan<runtime::Error> closed(1);
  // Spawned on the runtime, since the session's own task group is already cancelled at this point.
  s->rt.spawn(closeGracefully(s->carrier, closed));
  runtime::Select select;
  auto& finished = select.recv(closed);
  select.after(s->rt, kGracefulCloseBound);
  co_await select.wait();
  if (!finished.fired()) closer->abort();
}

void Session::abortCarrier() {
  if (auto* closer = carrier->as<CarrierCloser>()) {
    closer->abort();
  } else {
    carrier->close();
  }
}

runtime::Error Session::Err() const {
  std::lock_guard lock(mu);
  return err;
}

runtime::Error Session::Close() {
  failWithClose(runtime::closedError(), true);
  return {};
}

// The first cause stays and later calls return at once. An empty cause becomes a closed error,
// because an empty err stands for a session that is still open.
void Session::failWithClose(runtime::Error cause, bool graceful) {
  std::map<std::uint64_t, std::shared_ptr<Flow>> ended;
  {
    std::lock_guard lock(mu);
    if (err) return;
    err = cause ? std::move(cause) : runtime::closedError();
    // Once the token has ended the watcher may already have chosen to abort, so an orderly close
    // is asked for only before that.
    gracefulClose = graceful && !ctx.isDone();
    for (auto& [id, flow] : flows) {
      // With its queue empty, a woken reader goes on to the session's error.
      flow->queue.clear();
      flow->queuedBytes = 0;
      flow->readPending = 0;
      flow->cancel();
      flow->changed.notify();
    }
    ended.swap(flows);
    resetFlows = 0;
    if (budget) budget->giveBack(sessionGrown);
    sessionGrown = 0;
    signalSharedLocked();
    if (goAwayWake) rt.cancelWake(*goAwayWake);
    goAwayWake.reset();
  }
  done.cancel();
  // Comes after err and gracefulClose are set, because it wakes the watcher, which reads that flag
  // to choose between closing and aborting.
  tasks.cancel();
  if (guard) guard->forget(*this);
  // The flows refer back to the session; dropping them here outside the lock breaks that
  // cycle for flows nobody else holds.
  ended.clear();
}

bool Session::ExitHints() const {
  return limits.RoutingRevision != 0 && contains(limits.Features, kFeatureExitHint);
}

std::shared_ptr<runtime::Conn> Session::Transport() const {
  std::shared_ptr<runtime::Conn> under = resume ? resume->attached() : carrier;
  if (!under) return nullptr;
  if (auto* access = under->as<TransportAccess>()) return access->transport();
  return nullptr;
}

bool Session::RecoverCarrier() {
  if (!resume) return false;
  resume->recoverCarrier();
  return true;
}

// A session without a resumable stream always counts as attached.
bool Session::CarrierAttached() const { return !resume || resume->carrierAttached(); }

Session::PingFigures Session::pingFigures() const {
  std::lock_guard lock(mu);
  return PingFigures{rttLast, rttSmooth, probes, pongs};
}

// The caller holds the mutex. From here on the flow and the session hold each other, until the
// flow leaves the map, as in failWithClose. The flow's token is derived from the session's, so it
// ends with it, and both directions start with the full StreamWindow.
std::shared_ptr<Flow> Session::newFlowLocked(std::uint64_t id, bool udp) {
  auto flow = std::make_shared<Flow>(shared_from_this(), id, udp, ctx.withCancel());
  flow->sendLimit = limits.StreamWindow;
  flow->recvLimit = limits.StreamWindow;
  flow->window = limits.StreamWindow;
  flow->lastActivity = rt.now();
  flows[id] = flow;
  return flow;
}

}  // namespace korvel::core::draxo
