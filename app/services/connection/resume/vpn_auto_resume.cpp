#include "app/services/connection/resume/vpn_auto_resume.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

struct VpnAutoResume::State {
  Attempt attempt;
  async::Executor* executor = nullptr;
  async::RandomSource* random = nullptr;
  async::Timer timer;
  bool attempting = false;
  bool disposed = false;
  bool settled = false;
  int step = 0;
  int busyStreak = 0;
  int carrierTimeouts = 0;
  // When the last attempt answered done; none when it did not, or once it held.
  std::optional<time::MonoTime> resumedAt;
  bool rerunRequested = false;

  void schedule(const std::shared_ptr<State>& self, time::Duration delay);
  void clearLadders() {
    step = 0;
    carrierTimeouts = 0;
    busyStreak = 0;
  }
  void afterAttempt(const std::shared_ptr<State>& self, ResumeOutcome outcome);
};

namespace {

async::RandomSource& threadRandom() {
  thread_local async::SystemRandomSource random;
  return random;
}

Task<> runAttempt(std::weak_ptr<VpnAutoResume::State> weak);

}  // namespace

void VpnAutoResume::State::schedule(const std::shared_ptr<State>& self, time::Duration delay) {
  if (disposed) return;
  timer.cancel();
  std::weak_ptr<State> weak = self;
  // A fired one-shot timer reads as inactive, which is how the pending timer is cleared.
  timer = async::Timer(*executor, spread(delay, random->nextDouble()), [weak] { runAttempt(weak); });
}

void VpnAutoResume::State::afterAttempt(const std::shared_ptr<State>& self, ResumeOutcome outcome) {
  if (rerunRequested) {
    rerunRequested = false;
    step = 0;
    carrierTimeouts = 0;
    schedule(self, kNudge);
    return;
  }
  switch (outcome) {
    case ResumeOutcome::done:
      busyStreak = 0;
      carrierTimeouts = 0;
      settled = true;
      resumedAt = executor->now();
      return;
    case ResumeOutcome::retry:
      busyStreak = 0;
      carrierTimeouts = 0;
      ++step;
      schedule(self, backoffDelay(step));
      return;
    case ResumeOutcome::busy:
      schedule(self, busyDelay(busyStreak));
      ++busyStreak;
      return;
    case ResumeOutcome::waitForNetwork:
      busyStreak = 0;
      schedule(self, kNoNetwork);
      return;
    case ResumeOutcome::carrierTimeout:
      busyStreak = 0;
      ++step;
      ++carrierTimeouts;
      schedule(self, carrierTimeouts >= kCarrierTimeoutsForPause ? kCarrierPause : backoffDelay(step));
      return;
  }
}

namespace {

Task<> runAttempt(std::weak_ptr<VpnAutoResume::State> weak) {
  std::shared_ptr<VpnAutoResume::State> state = weak.lock();
  if (!state || state->disposed || state->attempting) co_return;
  state->attempting = true;
  VpnAutoResume::Attempt attempt = state->attempt;
  state.reset();  // the home screen may go away while its attempt runs

  ResumeOutcome outcome = ResumeOutcome::retry;  // a failing attempt counts as retry
  try {
    const Future<ResumeOutcome> pending = attempt();
    outcome = co_await pending;
  } catch (...) {
    outcome = ResumeOutcome::retry;
  }

  state = weak.lock();
  if (!state) co_return;
  state->attempting = false;
  if (state->disposed) co_return;
  state->afterAttempt(state, outcome);
}

}  // namespace

VpnAutoResume::VpnAutoResume(Attempt attempt) : VpnAutoResume(std::move(attempt), Context{}) {}

VpnAutoResume::VpnAutoResume(Attempt attempt, Context context) : _state(std::make_shared<State>()) {
  if (!attempt) throw std::invalid_argument("VpnAutoResume needs an attempt");
  _state->attempt = std::move(attempt);
  _state->executor = context.executor ? context.executor : async::Executor::current();
  if (_state->executor == nullptr) throw std::logic_error("VpnAutoResume: no executor is current");
  _state->random = context.random ? context.random : &threadRandom();
}

VpnAutoResume::~VpnAutoResume() { dispose(); }

void VpnAutoResume::request() {
  State& s = *_state;
  if (s.disposed || s.settled || s.timer.isActive() || s.attempting) return;
  if (s.resumedAt) {
    // The last resume did not hold for the settling time: one step further up.
    s.resumedAt.reset();
    ++s.step;
  }
  s.schedule(_state, backoffDelay(s.step));
}

void VpnAutoResume::nudge() {
  State& s = *_state;
  if (s.disposed) return;
  s.clearLadders();
  s.resumedAt.reset();
  s.settled = false;
  s.timer.cancel();
  if (s.attempting) {
    s.rerunRequested = true;
  } else {
    s.schedule(_state, kNudge);
  }
}

void VpnAutoResume::connected() {
  State& s = *_state;
  s.settled = false;
  s.timer.cancel();
  if (s.resumedAt && s.executor->now() - *s.resumedAt >= kSettling) {
    s.clearLadders();
    s.resumedAt.reset();
  }
}

void VpnAutoResume::stop() {
  State& s = *_state;
  s.timer.cancel();
  s.clearLadders();
  s.resumedAt.reset();
  s.rerunRequested = false;
}

void VpnAutoResume::reset() {
  stop();
  _state->settled = false;
}

void VpnAutoResume::dispose() {
  _state->disposed = true;
  stop();
}

bool VpnAutoResume::attemptRunning() const { return _state->attempting; }
bool VpnAutoResume::scheduled() const { return _state->timer.isActive(); }
bool VpnAutoResume::settled() const { return _state->settled; }
bool VpnAutoResume::disposed() const { return _state->disposed; }

time::Duration VpnAutoResume::spread(time::Duration delay, double r) {
  const double ms = std::chrono::duration<double, std::milli>(delay).count() * (1.0 + 0.25 * (2.0 * r - 1.0));
  return std::chrono::milliseconds(std::llround(ms));
}

time::Duration VpnAutoResume::backoffDelay(int step) {
  if (step < 0) step = 0;
  return step < static_cast<int>(kBackoff.size()) ? kBackoff[static_cast<std::size_t>(step)] : kBackoffBeyond;
}

time::Duration VpnAutoResume::busyDelay(int streak) {
  if (streak < 0) streak = 0;
  return streak < static_cast<int>(kBusy.size()) ? kBusy[static_cast<std::size_t>(streak)] : kBusy.back();
}

}  // namespace korvel::app
