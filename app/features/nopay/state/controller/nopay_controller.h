#pragma once

// NopayController: the life of one test drive on this client. It starts it (race of the API
// bases, other-VPN detection, the start request, the route picker), runs it (countdown with
// warnings, a one-second housekeeping tick, a status refresh every 120 ticks), applies every
// status the server sends, extends and stops it, and after its end stops the tunnel, runs
// one network check, tells the server the end was seen and closes the event attempt. It
// also restores a test drive after an app restart and refreshes it back in the foreground.
//
//   auto controller = NopayController::create(deps);
//   NopayStartOutcome out = co_await controller->startTrial(params);
//   controller->addListener([&] { rebuild(controller->state()); });
//   co_await controller->stopTrial(NopayStopReason::paid);
//
// Every state change goes through NopayMachine; the controller stores the new state,
// notifies and performs what the phase change calls for. Nothing is locked: interleaving is
// guarded by `busy`, the cancel request, the end generation, the same-issued-trial test and
// the disposed flag. One per process, on the app's event loop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/api/client/nopay_client_info.h"
#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/events/outbox/nopay_events.h"
#include "app/features/nopay/identity/nopay_trial_store.h"
#include "app/features/nopay/keys/nopay_key_provider.h"
#include "app/features/nopay/native/nopay_native.h"
#include "app/features/nopay/state/clock/nopay_cancel.h"
#include "app/features/nopay/state/clock/nopay_clock.h"
#include "app/features/nopay/state/clock/nopay_countdown.h"
#include "app/features/nopay/state/clock/nopay_scheduler.h"
#include "app/features/nopay/state/controller/nopay_end_trace_ledger.h"
#include "app/features/nopay/state/controller/nopay_start_params.h"
#include "app/features/nopay/state/controller/ports/nopay_controller_api.h"
#include "app/features/nopay/state/controller/ports/nopay_door_sink.h"
#include "app/features/nopay/state/controller/ports/nopay_pick_runner.h"
#include "app/features/nopay/state/controller/ports/nopay_route_checks.h"
#include "app/features/nopay/state/machine/nopay_busy.h"
#include "app/features/nopay/state/machine/nopay_machine.h"
#include "app/features/nopay/state/machine/nopay_state.h"
#include "app/services/network_events/other_vpn_detector.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/stream.h"
#include "platform/toolkit/async/stream_controller.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct NopayControllerDeps {
  std::shared_ptr<NopayControllerApi> api;
  std::shared_ptr<NopayPickRunner> picker;
  std::shared_ptr<NopayEvents> events;
  std::shared_ptr<NopayTrialStore> store;
  std::shared_ptr<NopayNative> native;
  std::shared_ptr<const NopayClock> clock;
  // Null: RealNopayScheduler.
  std::shared_ptr<const NopayScheduler> scheduler;
  std::shared_ptr<NopayKeyProvider> keys;
  std::shared_ptr<NopayRouteChecks> checks;
  std::shared_ptr<NopayDoorSink> doors;
  std::shared_ptr<const OtherVpnDetector> otherVpn;
  NopayClientInfo clientInfo;
  // A new request id per call; empty: a random version 4 UUID.
  std::function<std::string()> requestId;
  // The device's wall clock in milliseconds since the epoch (saved-at stamps and ages only);
  // empty: the system clock.
  std::function<std::int64_t()> wallMs;
  // Null: a ledger over the app's preferences.
  std::shared_ptr<NopayEndTraceLedger> ledger;
};

class NopayController : public toolkit::async::ChangeNotifier, public std::enable_shared_from_this<NopayController> {
 public:
  static constexpr std::chrono::seconds stopServerBudget{15};
  static constexpr std::chrono::seconds cancelStopBudget{5};
  static constexpr std::chrono::seconds kTickPeriod{1};
  static constexpr int kRefreshEveryTicks = 120;
  static constexpr std::chrono::seconds kLeaseSyncDelay{5};
  static constexpr std::chrono::milliseconds kPostEndDelay{3000};
  // A stored trial older than this (device clock) is dropped at restore.
  static constexpr std::int64_t kStoredTrialMaxAgeMs = 691200000;
  // How long after a self-stop of the tunnel the post-end check still runs at restore.
  static constexpr std::int64_t kSelfStopCheckWindowMs = 1800000;
  static constexpr std::int64_t kBonusWarning = 600;

  static std::shared_ptr<NopayController> create(NopayControllerDeps deps);
  explicit NopayController(NopayControllerDeps deps);
  ~NopayController() override;

  toolkit::async::Future<NopayStartOutcome> startTrial(NopayStartParams params);
  void cancelPick();
  toolkit::async::Future<void> stopTrial(NopayStopReason reason);
  toolkit::async::Future<std::optional<NopayExtend>> extend();
  toolkit::async::Future<void> refreshStatus(std::function<void(const TrialStatus&)> onAccepted = {});
  void resumeSession(const NopayConfirm& confirm);
  toolkit::async::Future<void> endSeen();
  toolkit::async::Future<void> closeEnded();
  toolkit::async::Future<void> restore();
  toolkit::async::Future<void> onResume();
  void dispose();

  // Applies a server status (also used by the screens' pause driver for heartbeat answers).
  void _apply(const TrialStatus& status);

  const NopayState& state() const { return _state; }
  NopayBusy busy() const { return _busy; }
  const std::vector<std::int64_t>& warnAt() const { return _warnAt; }
  toolkit::async::Stream<std::int64_t> warnings() const { return _warnings.stream(); }
  std::optional<std::int64_t> remainingSeconds() const;
  bool bonusWindowOpen() const;
  bool keepCardOpen() const;
  bool disposed() const { return _disposed; }
  bool postEndDone() const { return _postEndDone; }
  bool endSeenDone() const { return _endSeenDone; }
  int tickCount() const { return _tickCount; }
  bool housekeepingRunning() const { return _housekeepingTimer != nullptr; }
  const NopayCountdown& countdown() const { return *_countdown; }

  static std::string startErrCode(NopayErrorCode code);
  // The answer of a pick that was cancelled before it found a route.
  static NopayPickResult cancelledPickResult();

 private:
  using Self = std::shared_ptr<NopayController>;

  static toolkit::async::Task<NopayStartOutcome> startTask(Self self, NopayStartParams params);
  static toolkit::async::Task<NopayStartOutcome> startBody(Self self, NopayStartParams params, bool acceptanceCounts);
  static toolkit::async::Task<NopayStart> requestStartTask(Self self, NopayStartParams params, std::string attemptId,
                                                           OtherVpnDetection detection, NopayVia via);
  static toolkit::async::Task<void> closeCancelledPickTask(Self self);
  static toolkit::async::Task<void> stopTask(Self self, NopayStopReason reason);
  static toolkit::async::Task<std::optional<NopayExtend>> extendTask(Self self);
  static toolkit::async::Task<void> refreshTask(Self self, std::function<void(const TrialStatus&)> onAccepted);
  static toolkit::async::Task<void> endSeenTask(Self self);
  static toolkit::async::Task<void> closeEndedTask(Self self);
  static toolkit::async::Task<void> restoreTask(Self self);
  static toolkit::async::Task<void> resumeTask(Self self);
  static toolkit::async::Task<bool> stopTunnelAfterEndTask(Self self, bool paid);
  static toolkit::async::Task<void> postEndTask(Self self, std::uint64_t generation, std::optional<std::int64_t> trialId,
                                                toolkit::async::Future<bool> tunnelStopped);
  static toolkit::async::Task<void> reportNativeEndTask(Self self, std::int64_t trialId);
  static toolkit::async::Task<void> nativeEndCheckTask(Self self);
  static toolkit::async::Task<void> selfStoppedTask(Self self, NopayTunnelSelfStopped event);

  void _set(NopayState state);
  void _setBusy(NopayBusy busy);
  void _fail(const NopayError& error);
  void _stopTimers();
  void _cancelPostEndCheck();
  void _beginRunning(bool resumed = false);
  void _housekeepingTick();
  void _onConnected(const NopayStart& start, const NopayPickResult& result);
  void _onEnded(bool hadTrial);
  void _maybeEndAttempt();
  void _listenToTunnel();
  void _updateCountdown();
  void _log(std::string name, json::Json props);
  bool _sameIssuedTrial(const NopayTrialCredentials& held, const std::optional<std::int64_t>& stateTrial) const;
  std::int64_t _wallMs() const;
  std::string _newRequestId() const;

  NopayControllerDeps _deps;
  const NopayMachine& _machine = NopayMachine::standard();
  NopayState _state;
  NopayBusy _busy = NopayBusy::none;
  std::vector<std::int64_t> _warnAt{120, 60};
  toolkit::async::StreamController<std::int64_t> _warnings;
  std::uint64_t _endGeneration = 0;
  int _tickCount = 0;
  bool _postEndDone = false;
  bool _endSeenDone = false;
  bool _cancelRequested = false;
  bool _disposed = false;
  std::shared_ptr<NopayCancel> _housekeepingTimer;
  std::shared_ptr<NopayCancel> _postEndTimer;
  std::shared_ptr<NopayCancel> _leaseSyncTimer;
  // The delayed check after a self-stop found at restore; only dispose stops it.
  std::shared_ptr<NopayCancel> _nativeEndTimer;
  // Completed when the post-end delay is over or cancelled, so that its waiter moves on.
  std::optional<toolkit::async::Completer<void>> _postEndWait;
  std::optional<toolkit::async::StreamSubscription> _tunnelSubscription;
  bool _listening = false;
  std::unique_ptr<NopayCountdown> _countdown;
};

}  // namespace korvel::app
