#pragma once

// NopayStatePoller: the native side's event stream with its state poll. The stream is a
// broadcast; its first listener starts a periodic poll (and polls at once), its last
// cancelled listener stops it and forgets the last value. A poll reports whether the tunnel
// is active and connected when that differs from what it reported last; an answer of none
// (the poll was superseded) changes nothing. Polls never overlap, and a failing poll is
// only skipped.
//
//   detail::NopayStatePoller poller(executor, [this] { return pollState(); });
//   poller.stream().listen(...);
//   poller.emit(NopayTunnelStateChanged{true});   // start and stop report through it too

#include <functional>
#include <optional>

#include "app/features/nopay/native/nopay_tunnel_event.h"
#include "app/features/nopay/native/nopay_tunnel_state.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/stream.h"
#include "platform/toolkit/async/stream_controller.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app::detail {

class NopayStatePoller {
 public:
  using Poll = std::function<toolkit::async::Future<std::optional<NopayTunnelState>>()>;
  static constexpr time::Duration kInterval = std::chrono::seconds(1);

  NopayStatePoller(toolkit::async::Executor& executor, Poll poll, time::Duration interval = kInterval);
  ~NopayStatePoller();
  NopayStatePoller(const NopayStatePoller&) = delete;
  NopayStatePoller& operator=(const NopayStatePoller&) = delete;

  toolkit::async::Stream<NopayTunnelEvent> stream() const { return _out.stream(); }
  // Adds an event while the stream is open and somebody listens.
  void emit(NopayTunnelEvent event);
  bool running() const { return _timer.isActive(); }

 private:
  void started();
  void stopped();
  void tick();
  static toolkit::async::Task<void> pollOnce(NopayStatePoller* self, std::shared_ptr<bool> alive);

  toolkit::async::Executor& _executor;
  Poll _poll;
  time::Duration _interval;
  toolkit::async::StreamController<NopayTunnelEvent> _out;
  toolkit::async::Timer _timer;
  std::optional<bool> _lastConnected;
  bool _busy = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvel::app::detail
