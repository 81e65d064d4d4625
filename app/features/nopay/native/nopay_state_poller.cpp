/*
 * Turns repeated state polls into a broadcast of connection changes, with the timer running only
 * while somebody listens. Each tick launches at most one coroutine, and _busy holds further ticks
 * back until its poll has ended. The shared _alive flag outlives the poller, so late work can tell
 * that it is gone.
 */
#include "app/features/nopay/native/nopay_state_poller.h"

namespace korvel::app::detail {

using toolkit::async::Future;
using toolkit::async::Task;

NopayStatePoller::NopayStatePoller(toolkit::async::Executor& executor, Poll poll, time::Duration interval)
    : _executor(executor),
      _poll(std::move(poll)),
      _interval(interval),
      _out(executor, toolkit::async::StreamOptions{.broadcast = true}) {
  _out.setOnListen([this] { started(); });
  _out.setOnCancel([this] { stopped(); });
}

NopayStatePoller::~NopayStatePoller() {
  *_alive = false;
  _timer.cancel();
  // The callbacks are removed before close(), so closing cannot call back into stopped().
  _out.setOnListen({});
  _out.setOnCancel({});
  _out.close();
}

// _lastConnected is left alone here, so the next poll may report the same value once more.
void NopayStatePoller::emit(NopayTunnelEvent event) {
  if (!_out.isClosed() && _out.hasListener()) _out.add(std::move(event));
}

void NopayStatePoller::started() {
  if (!_timer.isActive()) _timer = toolkit::async::Timer::periodic(_executor, _interval, [this] { tick(); });
  // The first poll runs once listen() has returned, so that its listener hears it.
  _executor.post([this, alive = _alive] {
    if (*alive && _timer.isActive()) tick();
  });
}

void NopayStatePoller::stopped() {
  _timer.cancel();
  _lastConnected.reset();
}

void NopayStatePoller::tick() {
  if (_busy) return;
  _busy = true;
  (void)pollOnce(this, _alive);
}

Task<void> NopayStatePoller::pollOnce(NopayStatePoller* self, std::shared_ptr<bool> alive) {
  std::optional<NopayTunnelState> state;
  try {
    const Future<std::optional<NopayTunnelState>> polled = self->_poll();
    state = co_await polled;
  } catch (...) {
    state.reset();  // a failed poll is only skipped
  }
  // The poller may have been destroyed during the await, so `self` must not be touched before this
  // check.
  if (!*alive) co_return;
  self->_busy = false;
  if (!state) co_return;
  const bool connected = state->active && state->connected;
  if (self->_lastConnected == connected) co_return;
  self->_lastConnected = connected;
  self->emit(NopayTunnelStateChanged{connected});
}

}  // namespace korvel::app::detail
