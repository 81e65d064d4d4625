#include "app/features/nopay/native/native_nopay_tunnel_starter.h"

#include <algorithm>
#include <memory>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/stream.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kTimeout = "timeout";
constexpr const char* kPermissionDenied = "permission_denied";

std::int64_t wholeMs(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// What one start saw on the native side's events while it ran.
struct StartWatch {
  // A start that ends before its tunnel connected leaves nobody waiting on the signal.
  ~StartWatch() { connected.tryComplete(); }

  toolkit::async::Completer<void> connected;
  bool connectedSeen = false;
  std::optional<time::Duration> promptStart;
  std::optional<time::Duration> promptEnd;

  // The time a seen prompt was open (until now while it still is), at least zero.
  std::optional<time::Duration> promptTime(time::Duration now) const {
    if (!promptStart) return std::nullopt;
    return std::max(time::Duration(0), promptEnd.value_or(now) - *promptStart);
  }
};

NopayTunnelOutcome failed(std::string stage, std::string code, time::Duration permission) {
  NopayTunnelOutcome o;
  o.errStage = std::move(stage);
  o.errCode = std::move(code);
  o.permissionTime = permission;
  return o;
}

}  // namespace

NativeNopayTunnelStarter::NativeNopayTunnelStarter(NopayNative& native, const NopayClock& clock)
    : NativeNopayTunnelStarter(native, clock, Limits{}) {}

NativeNopayTunnelStarter::NativeNopayTunnelStarter(NopayNative& native, const NopayClock& clock, Limits limits)
    : _native(native), _clock(clock), _limits(limits) {}

Future<NopayTunnelOutcome> NativeNopayTunnelStarter::start(NopayEnvelope envelope, NopayMode mode,
                                                           time::Duration handshakeWait) {
  return run(std::move(envelope), mode, handshakeWait).future();
}

Task<NopayTunnelOutcome> NativeNopayTunnelStarter::run(NopayEnvelope envelope, NopayMode mode,
                                                       time::Duration handshakeWait) {
  const NopayClock* clock = &_clock;
  const time::Duration t0 = clock->monotonic();
  auto watch = std::make_shared<StartWatch>();
  const toolkit::async::ScopedSubscription events =
      _native.tunnelEvents().listen([watch, clock](const NopayTunnelEvent& event) {
        if (const auto* change = std::get_if<NopayTunnelStateChanged>(&event)) {
          if (change->connected && !watch->connectedSeen) {
            watch->connectedSeen = true;
            watch->connected.complete();
          }
        } else if (const auto* prompt = std::get_if<NopayTunnelPermission>(&event)) {
          if (prompt->shown && !watch->promptStart) watch->promptStart = clock->monotonic();
          if (!prompt->shown && !watch->promptEnd) watch->promptEnd = clock->monotonic();
        }
      });

  const time::Duration d = clock->monotonic();
  std::optional<NopayTunnelOutcome> failure;
  try {
    const Future<void> started =
        toolkit::async::timeout(_native.startTrial(envelope.toJsonString(), mode), _limits.startLimit);
    co_await started;
  } catch (const toolkit::async::TimeoutException&) {
    // The start goes on; the caller stops the tunnel after a failed outcome.
    const time::Duration permission = watch->promptTime(clock->monotonic()).value_or(time::Duration(0));
    failure = failed(NopayTunnelOutcome::kStageTunnelStart, kTimeout, permission);
  } catch (const NopayNativeException& e) {
    const time::Duration now = clock->monotonic();
    const std::string& c = e.code();
    time::Duration permission(0);
    if (const std::optional<time::Duration> prompt = watch->promptTime(now)) {
      permission = *prompt;
    } else if (c == kPermissionDenied) {
      permission = std::chrono::milliseconds(wholeMs(now - d));
    }
    if (c == "sysext_approval" || c == "SYSTEM_EXTENSION_APPROVAL_REQUIRED") {
      failure = failed(NopayTunnelOutcome::kStageTunnelStart, "sysext_approval", permission);
    } else if (c == "sysext_location" || c == "SYSTEM_EXTENSION_APP_LOCATION") {
      failure = failed(NopayTunnelOutcome::kStageTunnelStart, "sysext_location", permission);
    } else if (c == kPermissionDenied) {
      failure = failed(NopayTunnelOutcome::kStagePermission, "os_denied", permission);
      failure->osCode = e.osCode();
      failure->granted = false;
    } else {
      failure = failed(NopayTunnelOutcome::kStageTunnelStart, c, permission);
      failure->osCode = e.osCode();
      if (watch->promptEnd) failure->granted = true;
    }
  }
  if (failure) {
    failure->ms = std::clamp<std::int64_t>(wholeMs(clock->monotonic() - t0 - failure->permissionTime), 0, 2147483648);
    co_return *failure;
  }

  // Started: the time a prompt was open, else all but the slack of a start long enough to
  // have waited on the user.
  const time::Duration elapsed = clock->monotonic() - d;
  time::Duration permission(0);
  if (const std::optional<time::Duration> prompt = watch->promptTime(clock->monotonic())) {
    permission = *prompt;
  } else if (elapsed > _limits.promptThreshold) {
    permission = elapsed - _limits.promptSlack;
  }

  bool connected = false;
  try {
    const Future<NopayTunnelState> state = _native.trialState();
    connected = (co_await state).connected;
  } catch (...) {
    connected = false;
  }
  if (!connected) {
    bool timedOut = false;
    try {
      const Future<void> signal = toolkit::async::timeout(watch->connected.future(), handshakeWait);
      co_await signal;
    } catch (const toolkit::async::TimeoutException&) {
      timedOut = true;
    }
    if (timedOut) {
      NopayTunnelOutcome o = failed(NopayTunnelOutcome::kStageHandshake, kTimeout, permission);
      o.ms = wholeMs(clock->monotonic() - t0 - permission);
      co_return o;
    }
  }
  NopayTunnelOutcome o;
  o.ok = true;
  o.ms = wholeMs(clock->monotonic() - t0 - permission);
  if (permission > time::Duration(0)) o.granted = true;
  o.permissionTime = permission;
  co_return o;
}

Future<void> NativeNopayTunnelStarter::stop() { return stopQuietly().future(); }

Task<void> NativeNopayTunnelStarter::stopQuietly() {
  try {
    const Future<void> stopped = _native.stopTrial();
    co_await stopped;
  } catch (...) {
    // A tunnel that cannot be stopped now is ended by the next start.
  }
}

}  // namespace korvel::app
