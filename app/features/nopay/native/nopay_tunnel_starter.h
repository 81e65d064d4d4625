#pragma once

// NopayTunnelStarter: starts the test drive's tunnel for one route and answers how that
// ended, never failing for an ordinary start failure; stops it again. The route picker and
// the live engine start tunnels through it.
//
//   NopayTunnelOutcome o = co_await starter.start(envelope, NopayMode::pair, 8s);
//   if (!o.ok) co_await starter.stop();

#include "app/features/nopay/identity/records/nopay_envelope.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/native/nopay_tunnel_outcome.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayTunnelStarter {
 public:
  virtual ~NopayTunnelStarter() = default;

  // Starts the tunnel and waits at most `handshakeWait` for it to report connected.
  virtual toolkit::async::Future<NopayTunnelOutcome> start(NopayEnvelope envelope, NopayMode mode,
                                                           time::Duration handshakeWait) = 0;
  // Stops the tunnel; every failure is ignored.
  virtual toolkit::async::Future<void> stop() = 0;
};

}  // namespace korvel::app
