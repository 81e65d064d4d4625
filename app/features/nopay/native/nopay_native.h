#pragma once

// NopayNative: the test drive's own tunnel, started, watched and stopped past the app's
// ordinary connection controller. One per process, made by the test drive's composition
// and never freed.
//
//   co_await native.startTrial(envelope.toJsonString(), NopayMode::single);  // once it is up
//   NopayTunnelState s = co_await native.trialState();
//   auto sub = native.tunnelEvents().listen([](const NopayTunnelEvent& e) { ... });
//   co_await native.stopTrial();
//
// Failures are NopayNativeException (the identity store's own failures pass unchanged).
// Everything runs on the app's event loop.

#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/native/nopay_native_exception.h"
#include "app/features/nopay/native/nopay_tunnel_event.h"
#include "app/features/nopay/native/nopay_tunnel_state.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/stream.h"

namespace korvel::app {

class NopayNative {
 public:
  virtual ~NopayNative() = default;

  // Starts the tunnel with this signed profile envelope (its JSON text); completes once the
  // tunnel is up.
  virtual toolkit::async::Future<void> startTrial(std::string envelopeJson, NopayMode mode) = 0;
  // Stops the test drive's tunnel if one is active.
  virtual toolkit::async::Future<void> stopTrial() = 0;
  // Stops the tunnel for a pause of the test drive; by default exactly a stop.
  virtual toolkit::async::Future<void> pauseTrial() { return stopTrial(); }
  virtual toolkit::async::Future<NopayTunnelState> trialState() = 0;
  // An issue that would keep a start from working; none by default.
  virtual toolkit::async::Future<std::optional<std::string>> preflightTrial() {
    return toolkit::async::makeReadyFuture(std::optional<std::string>());
  }
  // Whether the system reports another VPN transport; none when the platform cannot tell.
  virtual toolkit::async::Future<std::optional<bool>> hasVpnTransport() = 0;
  virtual toolkit::async::Stream<NopayTunnelEvent> tunnelEvents() = 0;
};

}  // namespace korvel::app
