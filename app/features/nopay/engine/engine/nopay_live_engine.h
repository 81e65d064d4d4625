#pragma once

// NopayLiveEngine: the engine of a process that has its test drive built. It sits on the
// controller and adds what the screens need beyond the trial's phase: the offer that may be
// started, the start with its outcome mapped for the screens, the home view rebuilt after
// every change, turning the tunnel off, the hand-over to a bought service and the end as the
// user has seen it, the tested route remembered as the test cart for a later purchase, and
// the end notices' taps and answer. A 1 s ticker runs while the trial is active or paused or
// the controller is busy, so that the time left moves on the home screen. Flows B and C reach
// it through its flow B/C kit (bcKit), which it makes at the kit's first use.
//
//   auto engine = NopayLiveEngine::create({.controller = c, .offers = o, .feed = f, ...});
//   co_await engine->refresh(signedIn);
//   NopayHomeView v = engine->view();
//
// One per process, on the app's event loop; never freed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_bc_kit.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/engine/memories/nopay_device_account_memory.h"
#include "app/features/nopay/engine/memories/nopay_ipv6_memory.h"
#include "app/features/nopay/engine/memories/nopay_ipv6_tracker.h"
#include "app/features/nopay/engine/memories/nopay_start_memory.h"
#include "app/features/nopay/checkout/cart/nopay_test_cart_memory.h"
#include "app/features/nopay/checks/nopay_checks.h"
#include "app/features/nopay/events/feed/nopay_feed.h"
#include "app/features/nopay/identity/nopay_trial_store.h"
#include "app/features/nopay/identity/records/nopay_envelope.h"
#include "app/features/nopay/keys/nopay_key_provider.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_results.h"
#include "app/features/nopay/models/requests/nopay_confirm_request.h"
#include "app/features/nopay/models/requests/nopay_switch_request.h"
#include "app/features/nopay/native/nopay_native.h"
#include "app/features/nopay/native/nopay_tunnel_starter.h"
#include "app/features/nopay/notices/nopay_end_notices.h"
#include "app/features/nopay/offer/nopay_offer_service.h"
#include "app/features/nopay/pick/picker/nopay_pick_input.h"
#include "app/features/nopay/state/clock/nopay_cancel.h"
#include "app/features/nopay/state/clock/nopay_clock.h"
#include "app/features/nopay/state/clock/nopay_scheduler.h"
#include "app/features/nopay/state/controller/nopay_controller.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class NopayLiveEngine final : public NopayEngine, public std::enable_shared_from_this<NopayLiveEngine> {
 public:
  struct Parts {
    std::shared_ptr<NopayController> controller;
    std::shared_ptr<NopayOfferService> offers;
    std::shared_ptr<NopayFeed> feed;
    std::shared_ptr<NopayNative> native;
    std::shared_ptr<const NopayClock> clock;
    // Null: RealNopayScheduler.
    std::shared_ptr<const NopayScheduler> scheduler;
    // Where the UI events go; empty: the feed's log.
    NopayEventSink sink;
    // The platform's store word; empty here.
    std::string store;
    // The UI language; empty: "en".
    std::function<std::string()> language;
    // The device's wall clock (local end times only); empty: the system clock.
    std::function<time::WallTime()> deviceNow;
    // Starts and stops the test drive's tunnel for a profile (turning on, route switches).
    std::shared_ptr<NopayTunnelStarter> starter;
    // The route checks run after a tunnel came up again.
    std::shared_ptr<NopayChecks> checks;
    // Where the last tunnel's profile survives a restart.
    std::shared_ptr<NopayTrialStore> trialStore;
    // The test drive's tunnel key; an exit switch of a single route rotates it.
    std::shared_ptr<NopayKeyProvider> keys;
    // The recording API client's switchRoute and confirm.
    std::function<toolkit::async::Future<NopaySwitchResult>(NopaySwitchRequest, time::Duration)> switchRoute;
    std::function<toolkit::async::Future<NopayConfirm>(NopayConfirmRequest)> confirm;
    // A new request id per switch; empty: a random version 4 UUID.
    std::function<std::string()> requestId;
    // The signed-in account's key, empty when signed out; empty: the test drive's boot's.
    std::function<std::string()> accountKey;
    // The account's last test cart as the backend remembers it (never fails); empty: the
    // app's last-test lookup.
    std::function<toolkit::async::Future<std::optional<NopayTestCart>>(std::string accountKey, std::int64_t nowMs)>
        lastTest;
    // Where the test cart survives a restart; null: the engine's own over the preferences.
    std::shared_ptr<NopayTestCartMemory> cartMemory;
    // The end notices; null: the engine's own over the local notifier and the preferences.
    std::shared_ptr<NopayEndNotices> notices;
    // The flow B/C kit's maker and what the kit needs beyond these.
    NopayBcPorts bc;
  };

  // How long turning the tunnel on or bringing a switched route up waits for it to connect.
  static constexpr std::chrono::seconds kTunnelWait{12};
  // The route checks after a tunnel came up.
  static constexpr std::chrono::milliseconds kChecksTimeout{3000};

  static std::shared_ptr<NopayLiveEngine> create(Parts parts);
  explicit NopayLiveEngine(Parts parts);

  NopayHomeView view() override;
  std::vector<NopayLocationOption> locationOptions() override;
  toolkit::async::Future<NopayStartResult> start(std::string attemptId, bool otherVpnAccepted) override;
  toolkit::async::Future<void> refresh(bool signedIn) override;
  toolkit::async::Future<bool> turnOn() override;
  toolkit::async::Future<void> turnOff() override;
  NopayEventSink sink() override;
  toolkit::async::Future<std::optional<NopayStartResult>> ensureOffer() override;

  // The route to offer for purchase: the remembered cart when it belongs to the current
  // account, else the signed-in account's last test from the backend; none once older than
  // a week.
  toolkit::async::Future<std::optional<NopayTestCart>> testCart() override;
  // The remembered cart is dropped and its memory cleared (the answer completes with that).
  toolkit::async::Future<void> forgetTestCart();

  // Whether a second session of the ended trial is due: its bonus window is open and it was
  // the first session.
  bool secondSessionDue() const;
  // Ends the test drive's current attempt when it is that one and no trial runs or starts.
  void dropAttempt(const std::string& attemptId);

  // The user opened an end notice of that kind.
  void noticeTapped(const std::string& kind);
  // The user's answer to whether the test drive may send notices; true when granted.
  toolkit::async::Future<bool> noticesAnswered(bool accepted) override;
  bool shouldAskNotices() const;

  // Route switches on a running trial; each answers false without doing anything while no
  // trial runs. switchTo: true when the tunnel runs on the new exit and the route was
  // confirmed.
  toolkit::async::Future<bool> switchTo(NopayLocationOption option);
  toolkit::async::Future<bool> setPairEntry(bool on) override;
  toolkit::async::Future<bool> setIpv6(bool on) override;
  toolkit::async::Future<bool> setLocalDirect(bool on) override;
  // A tunnel of this trial came up elsewhere (a second session): its profile is kept.
  toolkit::async::Future<void> tunnelUpOn(NopayConnect connect);
  // Seconds until exit switches are allowed again, none when they are.
  std::optional<std::int64_t> switchWaitSeconds() const;

  // The trial's route was bought: it is stopped as paid and its memories cleared.
  // A stop failure other than an API error reaches the caller.
  toolkit::async::Future<void> paid();
  // The account turned out to have its own service: a running trial is stopped for it.
  toolkit::async::Future<void> ownVpnFound();
  toolkit::async::Future<NopayKeepResult> keepSignedIn() override;
  toolkit::async::Future<std::shared_ptr<const Carryover>> carryover() override;
  // The carry-over with the trial session that proves it, both taken from one and the same
  // issued trial; none when the trial or its secret changed while the status was asked.
  toolkit::async::Future<std::optional<NopayCarryoverSnapshot>> carryoverSnapshot() override;
  // One-shot flags for the home screen's hooks; reading clears them.
  bool takeRestoredRunning() { return std::exchange(_restoredRunning, false); }
  bool takeExistingCustomerNoted() { return std::exchange(_existingCustomerNoted, false); }
  // The account hint and its kind from the last extension refused for another account.
  const std::optional<std::pair<std::string, std::string>>& otherAccountHint() const { return _otherAccountHint; }

  // Whether an account was used on this device before the test drive: true while signed in,
  // else the device's mark (none: cannot be told, or not read yet).
  std::optional<bool> deviceHadAccountBeforeTest() const;

  // The tunnel now belongs to a bought service: the test drive stays hidden for good.
  void handOverTunnel();
  // The user has seen the end: it is not shown again in this form.
  toolkit::async::Future<void> endSeen();
  bool endSuppressed() const;
  // Whether the home screen offers the test drive: startable now, or after a forced reload
  // when no trial runs.
  toolkit::async::Future<bool> offerAvailable();
  // The number of the account's own VPN services as the home screen counted them.
  void setOwnVpns(int count, std::string account);
  void dispose();

  // The engine's controller: the screens read its state through it and cancel a running pick.
  const std::shared_ptr<NopayController>& controller() const { return _parts.controller; }
  // The flow B/C kit, made at its first use and kept for the engine's life; null without a
  // maker and once the engine is disposed (NopayBcLive::of gives it as the kit's own type).
  std::shared_ptr<NopayBcKit> bcKit();
  // The function the next starts hand the route picker for its plan; empty: none (flow A).
  void setPlanHook(NopayPickPlanner hook) { _planHook = std::move(hook); }
  const NopayPickPlanner& planHook() const { return _planHook; }
  // The prices shown with the offer of the last start; none before one.
  const std::optional<NopayPriceShown>& priceShown() const { return _priceShown; }
  const Parts& parts() const { return _parts; }
  const std::shared_ptr<const NopayScheduler>& scheduler() const { return _scheduler; }
  // Something the view reads changed: the view is built again and the listeners told.
  void _changed();
  // The last start's failure marks (the stage override, the permission-denied mark and the
  // system-extension issue) are forgotten and the listeners told.
  void clearStartFailure();
  // The system-extension issue of the last start or tunnel start, if any.
  const std::optional<NopaySysextIssue>& sysextIssue() const { return _sysextIssue; }
  // A new request id (the parts' maker, else a random version 4 UUID).
  std::string _newRequestId() const;

  bool tickerRunning() const { return _ticker != nullptr; }
  bool tunnelOff() const { return _tunnelOff; }
  bool handedOver() const { return _handedOver; }

 private:
  using Self = std::shared_ptr<NopayLiveEngine>;

  static toolkit::async::Task<std::optional<NopayStartResult>> ensureOfferTask(Self self);
  static toolkit::async::Task<NopayStartResult> startTask(Self self, std::string attemptId, bool otherVpnAccepted);
  static toolkit::async::Task<void> refreshTask(Self self, bool signedIn);
  static toolkit::async::Task<bool> turnOnTask(Self self);
  static toolkit::async::Task<void> turnOffTask(Self self);
  static toolkit::async::Task<void> endSeenTask(Self self);
  static toolkit::async::Task<bool> offerAvailableTask(Self self);
  static toolkit::async::Task<void> paidTask(Self self);
  static toolkit::async::Task<void> ownVpnFoundTask(Self self);
  static toolkit::async::Task<NopayKeepResult> keepSignedInTask(Self self);
  static toolkit::async::Task<std::shared_ptr<const Carryover>> carryoverTask(Self self);
  static toolkit::async::Task<std::optional<NopayCarryoverSnapshot>> carryoverSnapshotTask(Self self);
  // Closes an ended trial whose end the home screen does not show.
  static toolkit::async::Task<void> closeSuppressedEndTask(Self self);
  // Reports, once per trial, an end because the account already has a service.
  void _noteExistingCustomer();
  void _clearTrialMemories();
  static toolkit::async::Task<bool> switchToTask(Self self, NopayLocationOption option);
  // A pair, IPv6 or home-direct switch: the request (its kind and setting filled in) sent
  // under `place`, its connection brought up, the toggle reported, the tunnel resynced after a
  // failure; `applying` is held throughout.
  struct SettingSwitch {
    std::string place;
    NopaySwitchRequest request;
    // Runs between the answer and bringing its connection up; may be empty.
    std::function<void(NopayLiveEngine&)> beforeBringUp;
    // Reports the outcome (ok, and the failure's code); may be empty.
    std::function<void(NopayLiveEngine&, bool, const std::optional<std::string>&)> report;
  };
  static toolkit::async::Task<bool> settingSwitchTask(Self self, SettingSwitch change);
  static toolkit::async::Task<bool> setPairEntryTask(Self self, bool on);
  static toolkit::async::Task<bool> setIpv6Task(Self self, bool on);
  static toolkit::async::Task<bool> setLocalDirectTask(Self self, bool on);
  static toolkit::async::Task<void> tunnelUpOnTask(Self self, NopayConnect connect);
  // Brings a switched route's connection up: tunnel, checks, confirm, status.
  static toolkit::async::Task<bool> bringUpTask(Self self, NopayConnect connect);
  // After a failed switch: whether the old tunnel still runs.
  static toolkit::async::Task<void> syncTunnelTask(Self self);
  // Sends a switch: one retry without the tunnel after a time-out, the wait noted on a
  // refusal that asks to switch later.
  toolkit::async::Future<NopaySwitchResult> _sendSwitch(NopaySwitchRequest request, std::string place);
  // The tunnel came up: the route checks are told, the notices planned again.
  void _tunnelCameUp();
  // Remembers a connection's profile and saves it for this trial (not awaited unless asked).
  toolkit::async::Future<void> _keepProfile(const NopayConnect& connect);
  void _showSwitchWait(const std::string& place);

  // The local end time for the current expiry, then the return window looked up once.
  void _planNotices();
  void _lookUpReturnWindow();
  static toolkit::async::Task<void> returnWindowTask(Self self, std::int64_t trialId);
  // Reads the cart memory once (shared while pending) unless a cart is kept already.
  toolkit::async::Future<void> _loadKept();
  // After a view was built: the tested route remembered as the cart.
  void _rememberCart(const NopayHomeView& view);
  // The kept cart when it belongs to the current account (bound to it on the way).
  std::optional<NopayTestCart> _cartForNow();
  void _keepCart(NopayTestCart cart, bool write);
  std::string _account() const;
  std::int64_t _nowMs() const;
  time::WallTime _deviceNow() const;
  static toolkit::async::Task<std::optional<NopayTestCart>> testCartTask(Self self);
  void _trackIpv6();
  void _adopt(NopayOfferState state);
  const NopayOfferState* _offer();
  bool _running() const;
  bool _busy() const;
  std::optional<std::string> _currentMark() const;
  void _record(std::string_view where, std::string_view code, std::optional<std::string> detail = std::nullopt);

  Parts _parts;
  std::shared_ptr<const NopayScheduler> _scheduler;
  NopayStartMemory _startMemory;
  NopayIpv6Memory _ipv6Memory;
  NopayIpv6Tracker _ipv6;
  NopayDeviceAccountMemory _deviceAccountMemory;
  std::shared_ptr<NopayTestCartMemory> _cartMemory;
  std::shared_ptr<NopayEndNotices> _notices;
  std::optional<NopayTestCart> _keptCart;
  std::string _keptCartSignature;
  bool _cartLoaded = false;
  // Counts forgetTestCart calls, so that a read still under way cannot bring a cart back.
  std::uint64_t _cartsForgotten = 0;
  std::optional<toolkit::async::Future<void>> _cartLoad;
  std::optional<std::int64_t> _windowAskedFor;
  std::optional<bool> _deviceHadAccount;
  bool _deviceAccountsLoaded = false;

  std::optional<NopayOfferState> _offerState;
  bool _signedIn = false;
  bool _refreshedOnce = false;
  bool _restoredOnce = false;
  bool _handedOver = false;
  std::optional<NopayHomeStage> _stageOverride;
  bool _permissionDenied = false;
  std::optional<NopaySysextIssue> _sysextIssue;
  bool _pairTried = false;
  int _singlesProbed = 0;
  bool _tunnelOff = false;
  bool _turningOff = false;
  bool _applying = false;
  std::optional<NopayPlace> _pendingPlace;
  // The profile of the last tunnel that came up.
  std::shared_ptr<const NopayEnvelope> _envelope;
  NopayMode _mode = NopayMode::single;
  std::optional<time::MonoTime> _switchWaitUntil;
  std::string _switchWaitCode;
  std::optional<std::string> _endShownMark;
  std::optional<time::WallTime> _localEnd;
  std::optional<time::WallTime> _localEndFor;
  std::optional<std::int64_t> _offerTrialId;
  std::optional<std::int64_t> _existingNotedFor;
  std::optional<std::int64_t> _suppressedNotedFor;
  bool _restoredRunning = false;
  bool _existingCustomerNoted = false;
  std::optional<std::pair<std::string, std::string>> _otherAccountHint;
  int _ownVpns = 0;
  std::string _ownVpnsAccount;
  std::optional<NopayHomeView> _cachedView;
  std::int64_t _viewScope = -1;
  std::shared_ptr<NopayCancel> _ticker;
  toolkit::async::ChangeNotifier::ListenerId _controllerListener = 0;
  toolkit::async::ChangeNotifier::ListenerId _feedListener = 0;
  bool _disposed = false;
  std::shared_ptr<NopayBcKit> _bc;
  NopayPickPlanner _planHook;
  std::optional<NopayPriceShown> _priceShown;
};

}  // namespace korvel::app
