#include "app/features/nopay/flow_b/pause/nopay_b_pauser.h"

#include <exception>
#include <utility>

#include "app/features/nopay/api/client/nopay_error.h"

namespace korvel::app {

namespace async = toolkit::async;

struct NopayBPauser::Core {
  Deps deps;
  std::optional<NopayPauseCause> cause;
  std::shared_ptr<NopayCancel> timer;
  bool beating = false;
  // Set when the pauser goes: answers that land later are dropped.
  bool disposed = false;
  // Bumped by every start and stop: answers and beats from before it are stale.
  std::uint64_t generation = 0;

  // Applies an answer unless the pause it belongs to was closed or replaced meanwhile: a beat
  // answered after the end (or a start answered after a later end) would otherwise put back
  // a paused status over the active one and freeze the running drive.
  void applyIfCurrent(const TrialStatus& status, std::uint64_t sentIn) const {
    if (!disposed && sentIn == generation && deps.apply) deps.apply(status);
  }

  void report(std::exception_ptr failure) const {
    if (disposed || !deps.onError) return;
    std::string code = "exception";
    try {
      std::rethrow_exception(failure);
    } catch (const NopayError& e) {
      code = std::string(wireName(e.code()));
    } catch (...) {
    }
    try {
      deps.onError(std::move(code));
    } catch (...) {
      // Recording an error never becomes one.
    }
  }

  void stopBeats() {
    ++generation;
    if (timer) timer->cancel();
    timer.reset();
    cause.reset();
  }

  bool foreground() const { return !deps.isForeground || deps.isForeground(); }
};

namespace {

using Core = NopayBPauser::Core;

async::Task<void> beatTask(std::shared_ptr<Core> core);

void startBeats(const std::shared_ptr<Core>& core) {
  if (core->timer) core->timer->cancel();
  core->timer.reset();
  if (!core->deps.scheduler) return;
  std::weak_ptr<Core> weak = core;
  core->timer = core->deps.scheduler->periodic(core->deps.period, [weak] {
    if (std::shared_ptr<Core> alive = weak.lock()) beatTask(alive);
  });
}

async::Task<bool> startTask(std::shared_ptr<Core> core, NopayPauseCause cause) {
  if (core->cause) co_return true;
  core->cause = cause;
  const std::uint64_t generation = ++core->generation;
  std::exception_ptr failure;
  try {
    async::Future<TrialStatus> sent = core->deps.send(NopayHeartbeatPhase::pauseStart, cause);
    TrialStatus status = co_await sent;
    core->applyIfCurrent(status, generation);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // An end (or a stop) while the start was in flight has already closed this pause.
    if (generation == core->generation) core->cause.reset();
    core->report(failure);
    co_return false;
  }
  if (generation != core->generation || !core->cause || core->disposed) co_return false;
  startBeats(core);
  co_return true;
}

async::Task<void> beatTask(std::shared_ptr<Core> core) {
  if (!core->cause || core->beating || !core->foreground()) co_return;
  core->beating = true;
  const std::uint64_t generation = core->generation;
  std::exception_ptr failure;
  try {
    async::Future<TrialStatus> sent = core->deps.send(NopayHeartbeatPhase::beat, *core->cause);
    TrialStatus status = co_await sent;
    core->applyIfCurrent(status, generation);
  } catch (...) {
    failure = std::current_exception();
  }
  core->beating = false;
  if (!failure) co_return;
  core->report(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const NopayError& e) {
    // The server no longer holds this pause: beating on would only be refused again.
    const bool gone = e.code() == NopayErrorCode::wrongState || e.code() == NopayErrorCode::expired;
    if (gone && generation == core->generation) core->stopBeats();
  } catch (...) {
  }
}

async::Task<void> endTask(std::shared_ptr<Core> core) {
  const std::optional<NopayPauseCause> cause = core->cause;
  core->stopBeats();
  if (!cause) co_return;
  const std::uint64_t generation = core->generation;
  std::exception_ptr failure;
  try {
    async::Future<TrialStatus> sent = core->deps.send(NopayHeartbeatPhase::pauseEnd, *cause);
    TrialStatus status = co_await sent;
    core->applyIfCurrent(status, generation);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) core->report(failure);
}

}  // namespace

NopayBPauser::NopayBPauser(Deps deps) : _core(std::make_shared<Core>()) { _core->deps = std::move(deps); }

NopayBPauser::~NopayBPauser() {
  _core->disposed = true;
  _core->stopBeats();
}

async::Future<bool> NopayBPauser::start(NopayPauseCause cause) { return startTask(_core, cause); }
async::Future<void> NopayBPauser::end() { return endTask(_core); }
std::optional<NopayPauseCause> NopayBPauser::cause() const { return _core->cause; }
bool NopayBPauser::beating() const { return _core->beating; }
void NopayBPauser::_stopBeats() { _core->stopBeats(); }
void NopayBPauser::_beat() { beatTask(_core); }

}  // namespace korvel::app
