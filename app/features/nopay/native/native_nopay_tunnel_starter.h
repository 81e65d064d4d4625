#pragma once

// NativeNopayTunnelStarter: the tunnel starter over the native side. A start is bounded
// (120 s), then waits for the tunnel to report connected within the caller's handshake wait,
// and turns every way it can end into one NopayTunnelOutcome:
//
//   returned and connected          ok
//   connected not seen in time      "handshake" / "timeout"
//   the start ran past its bound    "tunnel_start" / "timeout" (the start itself goes on;
//                                   the caller stops the tunnel after a failed outcome)
//   NopayNativeException c          "tunnel_start" / c, or "permission" / "os_denied" for
//                                   "permission_denied", or "sysext_approval" and
//                                   "sysext_location" for the system-extension codes
//
// Times come from the clock's monotonic time, in whole milliseconds. Time spent on a
// permission prompt is kept out of `ms`: the prompt's own events where they come, else, for
// a start that took longer than the prompt threshold (2500 ms), all but the prompt slack
// (1 s) of it.
//
//   NativeNopayTunnelStarter starter(native, clock);
//   NopayTunnelOutcome o = co_await starter.start(envelope, NopayMode::single, 12s);

#include <chrono>

#include "app/features/nopay/native/nopay_native.h"
#include "app/features/nopay/native/nopay_tunnel_starter.h"
#include "app/features/nopay/state/clock/nopay_clock.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class NativeNopayTunnelStarter final : public NopayTunnelStarter {
 public:
  struct Limits {
    time::Duration startLimit = std::chrono::seconds(120);
    time::Duration promptThreshold = std::chrono::milliseconds(2500);
    time::Duration promptSlack = std::chrono::seconds(1);
  };

  // `native` and `clock` outlive the starter (both live for the process).
  NativeNopayTunnelStarter(NopayNative& native, const NopayClock& clock);
  NativeNopayTunnelStarter(NopayNative& native, const NopayClock& clock, Limits limits);

  toolkit::async::Future<NopayTunnelOutcome> start(NopayEnvelope envelope, NopayMode mode,
                                                   time::Duration handshakeWait) override;
  toolkit::async::Future<void> stop() override;

 private:
  toolkit::async::Task<NopayTunnelOutcome> run(NopayEnvelope envelope, NopayMode mode, time::Duration handshakeWait);
  toolkit::async::Task<void> stopQuietly();

  NopayNative& _native;
  const NopayClock& _clock;
  Limits _limits;
};

}  // namespace korvel::app
