/*
 * Watches for the machine waking from sleep and for a changed network, and publishes both as
 * numbered events. A periodic timer calls tick, which takes an overlong gap between two ticks for
 * a sleep and otherwise has readFingerprint compare the network with the last one seen. The state
 * is shared, and a running read holds it only weakly, so the watch may go while a read is pending.
 */
#include "app/services/network_events/network_wake_watch.h"

#include <stdexcept>
#include <utility>

#include "app/services/network_events/draxo_network_fingerprint.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

struct NetworkWakeWatch::State {
  async::Executor* executor = nullptr;
  Reader reader;
  async::Timer timer;
  bool started = false;
  std::optional<time::WallTime> lastTick;
  std::optional<std::string> fingerprint;
  bool reading = false;
  unsigned emitted = 0;
  async::ValueNotifier<std::optional<NetworkWakeEvent>> events;

  void emit(NetworkWakeReason reason, time::Duration asleep) {
    // Counted before the event is made, so numbers begin at 1 and two events with the same reason
    // and duration still carry different numbers.
    ++emitted;
    events.setValue(NetworkWakeEvent{reason, asleep, emitted});
  }
};

namespace {

// Reads the fingerprint; quiet: stores it without an event.
Task<> readFingerprint(std::weak_ptr<NetworkWakeWatch::State> weak, bool quiet) {
  std::shared_ptr<NetworkWakeWatch::State> state = weak.lock();
  // One read at a time: a call during a running read is dropped.
  if (!state || state->reading) co_return;
  state->reading = true;
  // The copy keeps the reader alive through the wait, since the strong reference to the state is
  // given up next.
  NetworkWakeWatch::Reader reader = state->reader;
  state.reset();

  std::optional<std::string> read;
  try {
    const Future<std::optional<std::string>> pending = reader();
    read = co_await pending;
  } catch (...) {
    read.reset();  // tried again at the next tick
  }

  state = weak.lock();
  if (!state) co_return;
  // Cleared before the check for a failed read; otherwise one failure would block every later
  // read.
  state->reading = false;
  if (!read) co_return;
  // Stored even when quiet, so the next read compares with this one. The first successful read has
  // no predecessor and raises no event.
  const std::optional<std::string> previous = std::exchange(state->fingerprint, read);
  // An empty fingerprint (no usable interface) is kept without an event, so the network's
  // return reads as a change.
  if (!quiet && previous && *previous != *read && !read->empty()) {
    state->emit(NetworkWakeReason::networkChanged, {});
  }
}

}  // namespace

NetworkWakeWatch& NetworkWakeWatch::instance() {
  static auto* watch = new NetworkWakeWatch;
  return *watch;
}

NetworkWakeWatch::NetworkWakeWatch() : NetworkWakeWatch(Context{}) {}

NetworkWakeWatch::NetworkWakeWatch(Context context) : _state(std::make_shared<State>()) {
  _state->executor = context.executor;
  _state->reader = context.readFingerprint ? std::move(context.readFingerprint)
                                           : Reader([] { return DraxoNetworkFingerprint::read(); });
}

NetworkWakeWatch::~NetworkWakeWatch() { _state->timer.cancel(); }

void NetworkWakeWatch::start() {
  State& s = *_state;
  if (s.started) return;
  if (s.executor == nullptr) s.executor = async::Executor::current();
  if (s.executor == nullptr) throw std::logic_error("NetworkWakeWatch: no executor is current");
  // Set only once an executor is known, so a start that threw can be tried again.
  s.started = true;
  s.lastTick = s.executor->clock().wallNow();
  readFingerprint(_state, true);
  // The watch cancels its timer when it goes, so the callback never outlives it.
  s.timer = async::Timer::periodic(*s.executor, kPeriod, [this] { tick(); });
}

bool NetworkWakeWatch::started() const { return _state->started; }

void NetworkWakeWatch::tick() {
  State& s = *_state;
  if (s.executor == nullptr) return;  // never started
  const time::WallTime now = s.executor->clock().wallNow();
  const std::optional<time::WallTime> previous = std::exchange(s.lastTick, now);
  // A gap of exactly kPeriod + kSleepGap is still an ordinary tick. Above it, the reported sleep
  // is the gap less the one period that was due anyway.
  if (previous && now - *previous > kPeriod + kSleepGap) {
    s.emit(NetworkWakeReason::woke, now - *previous - kPeriod);
    // The wake already explains a changed network.
    readFingerprint(_state, true);
    return;
  }
  readFingerprint(_state, false);
}

async::ValueNotifier<std::optional<NetworkWakeEvent>>& NetworkWakeWatch::events() { return _state->events; }

// Raises an event from outside; the last tick and the stored fingerprint stay as they are.
void NetworkWakeWatch::publish(NetworkWakeReason reason, time::Duration asleep) { _state->emit(reason, asleep); }

const std::optional<std::string>& NetworkWakeWatch::fingerprint() const { return _state->fingerprint; }

unsigned NetworkWakeWatch::emitted() const { return _state->emitted; }

}  // namespace korvel::app
