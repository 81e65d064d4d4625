#pragma once

// HomePageState: the one state object of the home screen. Connection control, the services
// list and the view all read and write it; it lives as long as the screen. Everything runs on
// the app's event loop, so no field has a lock: operations that wait capture an identity and
// their sequence numbers first and test them after every wait (identityCurrent), and a stale
// operation stops without touching the screen.
//
// The members are defined by concern in the folders beside this one: connection/ (connect,
// power button, waits, disconnect, launch restore), services/ (loading, merging and selecting
// the account's services) and view/ (set-up, tear-down and the layout). Each concern keeps its
// state in a small holder of its own (a struct in the concern's state/ folder, such as
// connection/connect/state/home_connect_flow.h), held here as a member: a file names the
// holder it touches. What stays here is what every concern reads (the button's state, the
// selection and protocol an operation captures, the home error) and what the widget's
// lifecycle needs.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/features/assistant/zel_home_hooks.h"
#include "app/features/autofix/network/autofix_network_facts.h"
#include "app/features/nopay/connect_label/connect_label_flag.h"
#include "app/features/nopay/home/nopay_home_hooks.h"
#include "app/models/active_service.h"
#include "app/models/autofix/autofix_purchase.h"
#include "app/models/connect_label.h"
#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/free_tier/free_vpn_error.h"
#include "app/models/suspended_service.h"
#include "app/pages/home/connection/connect/state/home_connect_flow.h"
#include "app/pages/home/connection/health/state/home_health_state.h"
#include "app/pages/home/connection/protocol/state/home_protocol_choice.h"
#include "app/pages/home/connection/protocol/state/home_switch_state.h"
#include "app/pages/home/connection/state/home_connection_reactions.h"
#include "app/pages/home/connection/state/home_live_tunnel.h"
#include "app/pages/home/free/state/home_free_tier_state.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/model/connect_state.h"
#include "app/pages/home/model/free_traffic_baseline.h"
#include "app/pages/home/model/home_autofix_owner.h"
#include "app/pages/home/model/home_autofix_reconnect_args.h"
#include "app/pages/home/model/home_autofix_window.h"
#include "app/pages/home/model/home_connect_record.h"
#include "app/pages/home/model/home_connection_check_record.h"
#include "app/pages/home/model/home_disconnect_wait_args.h"
#include "app/pages/home/model/home_error_origin.h"
#include "app/pages/home/model/home_error_ownership.h"
#include "app/pages/home/model/home_identity.h"
#include "app/pages/home/model/home_operation_args.h"
#include "app/pages/home/model/home_poll_policy.h"
#include "app/pages/home/model/home_sheet_geometry.h"
#include "app/pages/home/model/home_switch_args.h"
#include "app/pages/home/model/operation_stamp.h"
#include "app/pages/home/services/state/home_service_selection_state.h"
#include "app/pages/home/services/state/home_services_list.h"
#include "app/pages/home/services/state/home_services_polling.h"
#include "app/pages/home/services/state/home_suspended_state.h"
#include "app/pages/home/view/state/home_layout_keys.h"
#include "app/pages/home/view/state/home_ring_fit_state.h"
#include "app/pages/home/view/state/home_sheet_state.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/connect_result.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/checkout/trial_offer.h"
#include "app/services/connection/resume/vpn_auto_resume.h"
#include "app/services/network_events/draxo_network_fingerprint.h"
#include "app/services/network_events/network_wake_watch.h"
#include "app/services/protocols/connection_status.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "app/services/quality/events/draxo_quality_sample.h"
#include "app/services/quality/tunnel/offline_spare_clock.h"
#include "app/services/quality/tunnel/tunnel_health_watchdog.h"
#include "app/services/quality/tunnel/tunnel_network_check.h"
#include "app/services/settings/service_settings_result.h"
#include "app/services/tray/desktop_tray.h"
#include "app/widgets/home/sheet/vpn_sheet_data.h"
#include "app/widgets/home/vpn_status_design.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/async/weak_map.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_controller.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"

namespace korvel::app {

class AutofixController;

class HomePageState final : public toolkit::ui::State<HomePage>, public toolkit::ui::WidgetsBindingObserver {
 public:
  HomePageState();
  ~HomePageState() override;

  // ---- state basics (state/home_page_state.cpp)

  ConnectState connectState() const { return _connectState; }
  // The only way to change the connect state: entering connecting stamps _connectingSince
  // (kept while it stays connecting), entering connect or disconnect clears it.
  void connectState(ConnectState state);

  // Sets (a translated text) or clears (none) the home error notice. Nothing happens when the
  // origin is no longer current, or when a text comes from a silent origin.
  void _setHomeError(std::optional<std::string> message, HomeErrorOptions options = {});

  // The selected service's id; none without a selection.
  std::optional<std::string> _selectedServiceIdForZel() const;

  // The identity an operation captures now (selected service id and _protocol).
  HomeIdentity captureIdentity() const;
  // Mounted, and the identity's account and selection elements still hold.
  bool identityCurrent(const HomeIdentity& identity) const;

  // Redraws through setState while mounted; a change made after unmounting is applied without
  // a redraw.
  void update(const std::function<void()>& change);

  // The page behind a weak handle while it is still mounted; null once it is gone or unmounted.
  // Callbacks the page hands out (listeners, taps, timers) reach it through this.
  static std::shared_ptr<HomePageState> _mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);

  // ---- power button (connection/home_power_button.cpp)

  toolkit::async::Task<void> _pressConnectButton();
  bool _isMainActionEnabled() const;
  void _reportPowerBlocked(const std::string& reason, const std::string& action = "power_button_blocked");
  // The kill switch keeps the tunnel up: the notice says so and offers to stop it anyway.
  // Answers true when the user chose to stop it; false when they kept it or closed the notice.
  toolkit::async::Task<bool> _showVpnStaysConnectedNotice();
  static constexpr const char* kAcknowledgeStaysConnectedKey = "acknowledge-vpn-stays-connected";
  // The translated text of a key (the key itself while unmounted).
  std::string _text(const std::string& key);
  // The tunnel-health message: a snack bar that hides after 12 s; removing it takes it off.
  void _showTunnelHealthNotice(const std::string& text);
  void _clearTunnelHealthSnackBar();
  static constexpr time::Duration tunnelHealthMessageDuration = std::chrono::seconds(12);
  // The free test drive's hooks (created with the page).
  NopayHomeHooks _nopay;
  // Binds the hooks' inputs to this page (view/home_nopay_hooks.cpp).
  void _bindNopayHooks();
  // The list's active services that are not free-tier ones.
  int _nopayOwnServiceCount() const;
  // An access token is held (the user is signed in).
  static bool _signedIn();

  // ---- connect (connection/connect/home_connect*.cpp)

  toolkit::async::Task<void> _connect(HomeConnectArgs args);
  toolkit::async::Task<ActiveServicePtr> _freshServiceForConnect(CurrencyTest isCurrent);
  toolkit::async::Task<bool> _nopayConnectOwn();
  static constexpr time::Duration draxoConnectCallBound = std::chrono::seconds(180);
  static constexpr time::Duration connectCallBound = std::chrono::seconds(75);
  static constexpr time::Duration draxoFreshServicesBound = std::chrono::milliseconds(2500);
  static constexpr time::Duration freshServicesBound = std::chrono::seconds(8);
  // What the fresh-service read throws when the connect or the account moved on.
  static constexpr const char* kConnectOwnershipChanged = "Autofix ownership changed";
  // Stops a connect whose device is definitely offline, through a disconnect with the
  // connect's own stop, tests and adoption hooks; `restore` puts the prior state back.
  toolkit::async::Task<void> _abortConnectOffline(CapturedStop capturedStop, CurrencyTest isCurrent,
                                                  AdoptHook onOwnIntent, AdoptHook onOwnOperation,
                                                  std::function<void()> restore);
  // The home-error key of a refused connect's failure detail.
  static std::string _connectFailureKey(const ConnectResult& result, const ActiveService& service);
  // The tests and hooks of one connect (connection/connect/home_connect_record.cpp): the identity
  // elements, the owner test, the connect test, the adoption hooks and the stop of only this
  // connect's own native attempt.
  bool _connectIdentityHolds(const HomeConnectRecord& record) const;
  bool _connectOwnerHolds(const HomeConnectRecord& record) const;
  bool _connectHolds(const HomeConnectRecord& record) const;
  CurrencyTest _connectTestOf(const std::shared_ptr<HomeConnectRecord>& record);
  CurrencyTest _connectOwnerTestOf(const std::shared_ptr<HomeConnectRecord>& record);
  AdoptHook _adoptIntentHookOf(const std::shared_ptr<HomeConnectRecord>& record);
  AdoptHook _adoptOperationHookOf(const std::shared_ptr<HomeConnectRecord>& record);
  CapturedStop _capturedStopOf(const std::shared_ptr<HomeConnectRecord>& record);
  void _releaseConnectCall(const HomeConnectRecord& record);
  // The phases of a connect: the call (connection/connect/home_connect.cpp), the outcome
  // (home_connect_outcome.cpp), the cancels (home_connect_cancel.cpp) and the offline watch
  // (home_connect_offline.cpp).
  toolkit::async::Task<void> _finishConnect(std::shared_ptr<HomeConnectRecord> record, ActiveServicePtr service);
  toolkit::async::Task<void> _connectOutcome(std::shared_ptr<HomeConnectRecord> record, ActiveServicePtr service,
                                             std::optional<bool> answer);
  toolkit::async::Task<void> _cancelConnectAdmission(std::shared_ptr<HomeConnectRecord> record);
  toolkit::async::Task<void> _cancelPendingConnectCall(std::shared_ptr<HomeConnectRecord> record);
  toolkit::async::Task<void> _observeConnectCancel(std::shared_ptr<HomeConnectRecord> record);
  void _watchConnectOffline(const std::shared_ptr<HomeConnectRecord>& record);
  toolkit::async::Task<void> _awaitOfflineAbort(std::shared_ptr<HomeConnectRecord> record);
  toolkit::async::Task<bool> _retryFreeConnect(HomeConnectArgs args);
  // The fresh service (connection/connect/home_connect_fresh.cpp): the fast path's read of the
  // services behind a connect that already started.
  toolkit::async::Task<void> _refreshServicesBehindConnect(std::string serviceId, AccountRequestScope scope,
                                                           int accountRevision, std::string owner, int epoch,
                                                           std::shared_ptr<const ActiveServiceList> cached);
  toolkit::async::Task<void> _applyFreshServices(ActiveServiceList fresh, ActiveServicePtr selected);
  // What other concerns show or record around a connect: the switch errors a new tunnel made
  // stale, the split-exit notice, the free tier's problem and the operation snapshot.
  void _dropStaleSwitchError();
  void _dropSwitchErrorIfTunnelReplaced();
  void _showSplitExitNotice();
  toolkit::async::Task<void> _showFreeProblem(FreeVpnError error, ActiveServicePtr service);
  void _recordOperationSnapshot(const ActiveServiceList& answer, const ActiveServiceList& shown, int accountRevision,
                                const std::string& owner, const AccountRequestScope& scope);
  // The controller's tunnel status keeping `unknown`, read while `isCurrent` holds (none:
  // always); the connection control's reads that keep unknown all go through it
  // (connection/home_tunnel_status.cpp).
  static toolkit::async::Future<ConnectionStatus> _statusKeepingUnknown(CurrencyTest isCurrent = nullptr);
  // A connect with nothing left behind it: the attempt closed, the ring released and off, and
  // the home error asking to check the internet (connection/connect/home_connect_outcome.cpp).
  void _endConnectOffWithCheckInternet(const HomeConnectRecord& record);

  // ---- waiting for the tunnel (connection/connect/home_connect_wait.cpp)

  static constexpr time::Duration connectWatchdogTimeout = std::chrono::seconds(30);
  static constexpr time::Duration splitConnectWatchdogTimeout = std::chrono::seconds(90);
  static constexpr time::Duration connectMaxInFlightWait = std::chrono::seconds(45);
  static time::Duration watchdogTimeoutFor(bool splitTunnelActive) {
    return splitTunnelActive ? splitConnectWatchdogTimeout : connectWatchdogTimeout;
  }
  toolkit::async::Task<void> _waitForConnection(HomeWaitArgs args);
  void _armConnectingWatchdog(CurrencyTest isCurrent = nullptr);
  // The polls and the verdict of one wait (connection/connect/home_wait_watchdog.cpp): true when the
  // caller should connect once more after the watchdog's clean stop.
  toolkit::async::Task<bool> _watchConnecting(time::Duration bound, CapturedStop capturedStop, CurrencyTest waitCurrent,
                                              AdoptHook onOwnIntent, AdoptHook onOwnOperation);
  // The connected tunnel's health (connection/health/home_wait_tunnel_health.cpp): the watchdog's
  // sessions, the one-shot health poll, the health check, a Draxo quality reading and the
  // device's own network.
  TunnelHealthWatchdog& _tunnelHealthWatchdog();
  void _startTunnelPoll();
  toolkit::async::Task<void> _verifyTunnelHealth();
  toolkit::async::Task<std::optional<DraxoQualitySample>> _sampleDraxoQualitySafe();
  toolkit::async::Task<bool> _deviceHasNetwork(std::string by);

  // ---- disconnect (connection/disconnect/home_disconnect.cpp)

  toolkit::async::Task<void> _disconnect(HomeDisconnectArgs args);
  toolkit::async::Task<void> _waitForDisconnection(DisconnectSource source);
  static constexpr time::Duration disconnectReleasePollInterval = std::chrono::milliseconds(500);
  // The body of _disconnect.
  toolkit::async::Task<void> _disconnectIssued(HomeDisconnectArgs args);
  // Polls (at most 30 times, 500 ms apart) until the tunnel is seen down, stopping it again
  // when it comes back up (connection/disconnect/home_disconnect_wait.cpp).
  toolkit::async::Task<void> _waitForDisconnection(DisconnectSource source, HomeDisconnectWaitArgs args);
  // While `stopRunning` holds: releases the button (onDown) as soon as a scan sees the tunnel
  // down, before the stop call returns.
  toolkit::async::Task<void> _releaseWhenTunnelDown(CurrencyTest observationCurrent, std::function<void()> onDown,
                                                    CurrencyTest stopRunning);
  void _stopTunnelPoll();
  // Traffic evidence (connection/disconnect/home_disconnect_traffic.cpp).
  toolkit::async::Task<bool> _tunnelTrafficProbe();
  toolkit::async::Task<bool> _tunnelStillCarriesTraffic(CurrencyTest current);
  static toolkit::async::Task<bool> watchdogSparesOfflineTunnel(
      bool networkWorks, std::function<toolkit::async::Future<bool>()> deviceNetwork, VPNProtocolType protocol);
  // In one state change: the ring released and the button showing `state`.
  void _releaseButtonAs(ConnectState state);

  // ---- launch restore (connection/launch/home_launch_restore.cpp)

  toolkit::async::Task<void> _restoreThenLoad();
  toolkit::async::Task<void> _checkInitialVpnStatus();
  toolkit::async::Task<void> _loadProtocolCatalog();
  ConnectState _displayedTunnelState(ConnectionStatus status) const;
  // `untouched`: nothing has connected or stopped the tunnel since the launch looked at it
  // (a connect from the control channel or the tray meanwhile is a choice the launch keeps).
  toolkit::async::Task<void> _autoConnectAtLaunchIfOnDemand(CurrencyTest untouched);
  toolkit::async::Task<void> _restoreDesiredVpnAtLaunch(CurrencyTest untouched);
  // Following the live tunnel (connection/launch/home_launch_follow.cpp): the handling of a tunnel
  // that went off without the app, and a tunnel the system brought up for another listed
  // service.
  toolkit::async::Task<bool> _resumeUnexplainedOff();
  void _followTunnelStartedBySystem(ConnectionStatus status);
  // Brings _protocol in step with the selected service (connection/protocol/home_protocol_sync.cpp).
  void _syncSelectedProtocolWithService();

  // ---- services list (services/*.cpp)

  toolkit::async::Task<DataOrFailure<ActiveServiceList>> _readActiveServices(AccountRequestScope scope,
                                                                             CurrencyTest isCurrent);
  void _seedFromPrimedCache();
  toolkit::async::Task<void> _loadActiveServers();
  toolkit::async::Task<void> _revalidateActiveServersInBackground(bool force = false);
  void _onAccountChanged();
  toolkit::async::Task<void> _addNewServer();
  // The backend read behind _readActiveServices.
  toolkit::async::Task<DataOrFailure<ActiveServiceList>> _performActiveServicesRead(AccountRequestScope scope,
                                                                                    CurrencyTest isCurrent);
  // One fetch for the screen; only the revalidation loop runs it.
  toolkit::async::Task<void> _fetchActiveServers(ErrorOwnershipCheck ownsAdmittedError);
  // The revalidation loop behind _revalidateActiveServersInBackground.
  toolkit::async::Task<void> _runRevalidationLoop(ErrorOwnershipCheck firstOwner,
                                                  toolkit::async::Completer<void> done);
  // Shows a cached list when the page still shows none; true when it did.
  bool _adoptCachedServices(const ActiveServiceList& cached);
  // The check of the home error as it is now.
  ErrorOwnershipCheck _homeErrorUnchangedCheck() const;
  // The list's reload button.
  toolkit::async::Task<void> _refreshActiveServers();
  // After something changed the account's services: keeps the selection and reloads.
  toolkit::async::Task<void> _resetRuntimeServicesAndReload(bool forceDisconnect = false,
                                                            bool ipFamilyChanged = false);

  // ---- selection (services/home_service_selection.cpp)

  // The selection pass, run after every change of _servicesList._services; never redraws by itself.
  void _ensureSelectedService();
  // (avoid free services, the purchased service to pick) for the redirected last connected id.
  std::pair<bool, std::optional<std::string>> _purchasedSelection(const std::optional<std::string>& lastId);
  // True while the page waits for a service bought a moment ago (arms the re-run).
  bool _holdForPurchase();
  // A failed fetch ends the wait for a purchased service.
  void _servicesFailedForPurchase();
  ActiveServicePtr _migratedPairSelection(ActiveServicePtr service) const;

  // ---- view: set-up, tear-down, tick and layout (view/*.cpp)

  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
  void didChangeAppLifecycleState(toolkit::ui::AppLifecycleState state) override;
  void _servicesPollTick();
  // Opens (true) or closes the home sheet at once, or animated.
  void _jumpSheet(bool open);
  toolkit::async::Task<void> _animateSheet(bool open);
  // The status design changed: redraw while mounted.
  void _onStatusDesign();
  // The process-wide hooks this page publishes while mounted; each is cleared only while it
  // still holds this page's callback.
  void _publishHooks();
  void _clearHooks();
  // The store-review prompt's moment check: mounted, the current route, the app resumed and
  // no trial offer shown (services/home_store_review_moment.cpp).
  bool _storeReviewMoment();
  // Published for the assistant and push notifications (connection/protocol/home_protocol_zel.cpp,
  // services/home_push_select.cpp).
  toolkit::async::Future<bool> _switchProtocolForZel(ZelProtocolSwitch request);
  toolkit::async::Future<bool> _selectVpnFromPush(std::string serviceId, AccountRequestScope scope,
                                                  CurrencyTest isCurrent);
  toolkit::async::Future<bool> _selectOwnedVpnFromPush(std::string serviceId, AccountRequestScope scope,
                                                       CurrencyTest isCurrent);
  // Back from the background: re-read the tunnel for the button, then the services.
  toolkit::async::Task<void> _resumeFromBackground();
  // What the status shows (view/home_page_status.cpp).
  VpnStatusDesign _design() const;
  ConnectState _ringState() const;
  ConnectLabelPhase _statusPhase() const;
  ActiveServicePtr _statusService() const;
  std::optional<std::string> _statusIp() const;
  std::optional<std::string> _statusCountry() const;
  bool _sheetIsOpen() const;
  // Dismisses the home card of that key; an empty key dismisses nothing.
  void _dismissHomeCard(const std::string& key);
  // The ring's presses (view/home_page_ring.cpp).
  void _onRingPressDown();
  void _onRingPressed();
  void _onRingPressCancel();
  bool _isRingTappable() const;
  // The layout's parts (view/home_page_view.cpp, view/home_page_ring.cpp).
  toolkit::ui::WidgetPtr _topBar(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _mainColumn(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _belowRingColumn(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _homeCardSlot(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _powerRing(toolkit::ui::BuildContext& context);

  // ---- sheet frame, stops, ring fit and the home sheet (view/home_sheet*.cpp, view/home_ring_fit*.cpp)

  void _onVpnSheetMoved();
  // The services sheet with its stops (view/home_sheet_stops.cpp): `fold` is the fraction of the
  // area under a horizontal fold the ring stays above, when there is one.
  toolkit::ui::WidgetPtr _buildVpnSheet(toolkit::ui::BuildContext& context, const toolkit::ui::BoxConstraints& area,
                                        std::optional<double> fold, double bottomViewInset, double shellInset);
  bool _tvSheetHandleOnly() const;
  double _collapsedBottomAir(double insets) const;
  // Measures the edges of the views the sheet's stops keep clear of; redraws on a change.
  void _measureSheetStops();
  void _onCollapsedHeight(double height);
  void _onContentHeight(double height);
  void _onSearchActive(bool active);
  // The sheet at the bottom: the services sheet or the home sheet (view/home_guest_sheet.cpp).
  toolkit::ui::WidgetPtr _bottomSheet(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _buildHomeSheet(toolkit::ui::BuildContext& context, const HomeSheetSizes& sizes,
                                         double shellInset);
  toolkit::ui::WidgetPtr _buildGuestAuthActions(toolkit::ui::BuildContext& context, double width);
  static bool _guestAuthActionsStacked(double width, double textScale);
  // Opens the sign-in (false) or sign-up (true) page; once it has closed, the services are
  // set up afresh for whoever is signed in now.
  toolkit::async::Task<void> _openAuthPage(bool signUp);
  void _toggleVpnSheet(double openSize, double closedSize);
  // The ring fit (view/home_ring_fit*.cpp).
  void _scheduleRingFit();
  void _fitRingAboveSheet();
  void _syncSheetCoverState();
  toolkit::ui::WidgetPtr _blockViewport(toolkit::ui::BuildContext& context, toolkit::ui::WidgetPtr block);
  std::optional<double> _initialBlockCap(toolkit::ui::BuildContext& context) const;
  double _capsuleClearance(toolkit::ui::BuildContext& context) const;
  double _gearClearance(toolkit::ui::BuildContext& context) const;
  double _airFloor(toolkit::ui::BuildContext& context) const;
  double _airMin(toolkit::ui::BuildContext& context) const;
  bool _shortRingScreen(toolkit::ui::BuildContext& context) const;
  // Design header: the header chip under the top bar, behind the main column; null otherwise
  // (view/home_status_views.cpp).
  toolkit::ui::WidgetPtr _buildHeaderChipLayer(toolkit::ui::BuildContext& context);
  // The TV layout's protocol row under the ring, when it shows one; null otherwise.
  toolkit::ui::WidgetPtr _tvProtocolRowSlot(toolkit::ui::BuildContext& context);

  // ---- sheet data and contents (view/home_sheet_data*.cpp)

  VpnSheetData _vpnSheetData(toolkit::ui::BuildContext& context, double bottomViewInset);
  // The views of the sheet (view/home_sheet_data_views.cpp): the source filter before the
  // groups; the free cards, the suspended section and the reload button after them; the
  // notices of the collapsed block; the selected service's controls; a row's notice and footer.
  toolkit::ui::WidgetList _sheetListHeader(toolkit::ui::BuildContext& context);
  // The services' source filter: the full one of the list, or the header's compact one.
  toolkit::ui::WidgetPtr _sheetSourceFilter(bool compact);
  toolkit::ui::WidgetList _sheetListFooter(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetList _sheetNotices(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetList _sheetActiveControls(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _sheetRowNotice(toolkit::ui::BuildContext& context, const ActiveServicePtr& service);
  toolkit::ui::WidgetPtr _sheetRowFooter(toolkit::ui::BuildContext& context, const ActiveServicePtr& service);
  // The change-location chip's press: the location picker for the service, then a reload
  // when it changed something.
  toolkit::async::Task<void> _changeSharedLocation(ActiveServicePtr service);

  // ---- status looks, connect label, top bar and banners (view/home_status*.cpp, view/home_banners*.cpp)

  // The connect status label under the ring; null when the design shows none.
  toolkit::ui::WidgetPtr _buildConnectLabel(toolkit::ui::BuildContext& context);
  // The gear designs' status over the page, in front of the sheet; null for the other designs.
  toolkit::ui::WidgetPtr _buildStatusLayer(toolkit::ui::BuildContext& context);
  // The home error notice of the sheet.
  toolkit::ui::WidgetPtr _buildHomeErrorNotice(toolkit::ui::BuildContext& context);
  // The update banner, the company invitation strip and the other home banners, each null when not shown.
  toolkit::ui::WidgetPtr _buildUpdateBanner(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr _buildInvitationStrip(toolkit::ui::BuildContext& context);
  // The connect label of one variant; null unless it is the process's variant, the design
  // shows the label and (variants b and c) the ring fit left room for it. Variant a stands
  // above the ring, b and c below it; _buildConnectLabel gives the process's variant.
  toolkit::ui::WidgetPtr _connectLabel(toolkit::ui::BuildContext& context, ConnectLabelVariant variant);
  // Design capsule: the status capsule for the air above the ring; null otherwise.
  toolkit::ui::WidgetPtr _statusCapsule(toolkit::ui::BuildContext& context);
  // Design ring with the connect label's variant b: the title block for the column below the
  // ring; null otherwise.
  toolkit::ui::WidgetPtr _statusBlock(toolkit::ui::BuildContext& context);
  // Design arc: the status text along a ring of that diameter, over the ring's box; null otherwise.
  toolkit::ui::WidgetPtr _arcStatus(toolkit::ui::BuildContext& context, double ringSize);
  // The city the connect label names: the tunnel's service, else the selected one, in the
  // interface's language; none without a city.
  std::optional<std::string> _statusCity() const;
  // The interface's language code ("en" while unmounted).
  std::string _uiLanguage() const;
  // The home error notice's reason: "switch_stop_failed" for a switch's stop failure, else
  // "visible_error_text".
  std::string _homeErrorNoticeCode() const;
  // Whether _connectLabel gives a label for that variant now (the build asks without building one).
  bool _connectLabelShown(ConnectLabelVariant variant) const;

  // ---- services polling, operations and suspended services (services/home_services_poll*.cpp,
  //      services/home_operation*.cpp, services/home_suspended*.cpp)

  void _initServicePolling();
  void _disposeServicePolling();
  // The operation card under the ring; null when no operation shows one.
  toolkit::ui::WidgetPtr _operationHomeCard(toolkit::ui::BuildContext& context);
  // The provisioning or operation notice under one service's row; null for none.
  toolkit::ui::WidgetPtr _operationRowNotice(toolkit::ui::BuildContext& context, const ActiveServicePtr& service);
  toolkit::ui::WidgetPtr _suspendedServicesNotice(toolkit::ui::BuildContext& context);
  // The section of stopped services in the services sheet's list (`inServicesSheet`), keyed
  // `_suspended._suspendedSectionKey`, or in the home sheet. Each sheet has a section of its own, built
  // for it, rather than one section that the global key carries from sheet to sheet when
  // the services arrive.
  toolkit::ui::WidgetPtr _suspendedServicesSection(toolkit::ui::BuildContext& context, bool inServicesSheet);
  // Polling (services/home_services_poll.cpp; its jitter is _polling's): the reactions to
  // changes made elsewhere.
  void _onServicesChanged();
  void _onBusinessChanged();
  void _onConnectionHistoryChanged();
  void _onPurchasedServiceIntentChanged();
  void _onDismissalsChanged();
  // The backend refused the company device key of the selected company service.
  void _onCorporateDeviceRevoked();
  // The suspended services' part of an account change: the old account's list goes.
  void _onSuspendedAccountChanged();
  // Starts the suspended services' load when the poll policy says it is due.
  void _loadSuspendedServicesIfDue();
  // Push selection (services/home_push_select.cpp).
  toolkit::async::Task<bool> _selectOwnedVpnFromPushTask(std::string serviceId, AccountRequestScope scope,
                                                         CurrencyTest isCurrent);
  // Operations (services/home_operation_views.cpp): the home card's key of a service ("setup:"
  // + id while it is set up, "op:" + id + ":" + kind while an operation runs), the dismissed
  // cards' reconciliation and the snapshot stamps.
  static std::optional<std::string> _operationCardKey(const ActiveService& service);
  void _reconcileHomeCards();
  bool _stampOperationSnapshot(const ActiveServiceList& answer, const ActiveServiceList& shown, int accountRevision,
                               const std::string& owner, const AccountRequestScope& scope);
  // Suspended services (services/home_suspended*.cpp).
  toolkit::async::Task<void> _loadSuspendedServices();
  toolkit::async::Task<void> _retrySuspendedServices();
  toolkit::async::Task<void> _showSuspendedSection();
  // The home screen's card about suspended services (under the ring); null when nothing to announce.
  toolkit::ui::WidgetPtr _suspendedNoticeCard(toolkit::ui::BuildContext& context);

  // ---- live tunnel status, lifecycle, auto-resume and tray resync (connection/home_live*.cpp,
  //      connection/home_auto_resume*.cpp, connection/home_app_lifecycle.cpp, connection/home_tray*.cpp)

  void _initConnectionReactions();
  void _disposeConnectionReactions();
  // The live status sync (connection/home_live_status.cpp): on every tick in the foreground
  // and before a tray action, the button follows a tunnel that dropped, came back or
  // reconnects by itself; the second sync in a row that disagrees acts.
  toolkit::async::Task<void> _syncLiveTunnelStatus();
  void _checkLongReconnectInPlace();
  // The watchdog's wait a long reconnect in place hands the tunnel to; a new phase follows.
  toolkit::async::Task<void> _longReconnectWait();
  static constexpr time::Duration reconnectInPlaceGrace = std::chrono::seconds(180);
  // The auto-resume (connection/home_auto_resume.cpp): the tick's look at an off tunnel, the
  // page's controller (built on first use) and its one attempt.
  void _autoResumeTick();
  VpnAutoResume& _autoResumeController();
  toolkit::async::Task<ResumeOutcome> _autoResumeAttempt();
  // The tunnel is owned by another operation of the page, the automatic fix or the updater.
  bool _resumeTunnelOwnedElsewhere() const;
  // Tests on a failed connect's detail text, case-blind.
  static bool isCarrierTimeoutDetail(std::string_view detail);
  static bool resumeRefusedForGood(std::string_view detail);
  // Outside signals (connection/home_network_reactions.cpp): a network change or wake, the
  // API reachable again, an installer that did not start, the trouble-shooter's trigger.
  void _onNetworkOrWake();
  void _onNetworkBack();
  void _onUpdaterReconnect();
  void _onAutofixTriggerChanged();
  // The 20 s check after an accepted event: decides on the check that event began.
  toolkit::async::Task<void> _networkCheckDue(int seq, toolkit::async::Future<std::shared_ptr<TunnelNetworkCheck>> check);
  static constexpr time::Duration networkCheckDelay = std::chrono::seconds(20);
  // A tunnel up for another listed service than the selected one (connection/launch/home_launch_follow.cpp).
  void _resolveTunnelMismatch(const ActiveServicePtr& target, const ActiveServicePtr& selected);
  // The desktop tray (connection/home_tray_sync.cpp): the page's facts pushed to the tray on
  // every build, the tray's actions, and the button put in line with the tunnel after a
  // switch or a move.
  void _syncDesktopTray(const std::string& languageCode);
  // The same with the display language of the context (the view's build calls it).
  void _syncDesktopTray(toolkit::ui::BuildContext& context);
  DesktopTrayView _desktopTrayView(const std::string& languageCode) const;
  toolkit::async::Task<void> _trayAction(std::string action);
  toolkit::async::Task<void> _resyncButtonWithTunnel(CurrencyTest isCurrent);
  // The app's lifecycle, back in the foreground: steps after the tunnel's re-read.
  toolkit::async::Task<void> _afterResumeScan(ConnectionStatus status);

  // ---- protocol choice, moving the tunnel and switches (connection/protocol/home_protocol*.cpp,
  //      connection/home_move_service*.cpp, connection/protocol/home_switch*.cpp)

  toolkit::async::Task<void> _selectService(ActiveServicePtr service);
  // The protocol pill; null when no pill shows.
  toolkit::ui::WidgetPtr _protocolPill(toolkit::ui::BuildContext& context);
  // Which protocols the selected service offers and which one is chosen by itself
  // (connection/protocol/home_protocol_sync.cpp).
  // Free, shared and company services run Draxo only.
  static bool _draxoOnlyService(const ActiveService* service);
  // The controller's available protocols for the selected service, narrowed to Draxo for a
  // Draxo-only service.
  std::vector<VPNProtocolType> _availableProtocols() const;
  // Split tunnelling on and Draxo offered (the selected service without an argument).
  bool _splitPinsDraxo(const ActiveService* service) const;
  bool _splitPinsDraxo() const { return _splitPinsDraxo(_selectedService.get()); }
  // Draxo, else the service's preferred protocol, else _protocol, else the first; none for none.
  std::optional<VPNProtocolType> _automaticProtocol(const std::vector<VPNProtocolType>& protocols) const;
  void _reportAutomaticProtocolSwitch(VPNProtocolType previous);
  // A protocol switch, moving a live tunnel to the protocol (connection/protocol/home_switch_protocol.cpp).
  toolkit::async::Task<void> _switchProtocol(VPNProtocolType target, HomeSwitchArgs args = {});
  static toolkit::async::Future<DataOrFailure<ActiveServicePtr>> _loadSwitchConfiguration(ActiveServicePtr service,
                                                                                       VPNProtocolType protocol);
  // What a switch and a move share (connection/protocol/home_switch_run.cpp): the tests of one run,
  // its default stop, replacing the live tunnel under a hold and the ending.
  CurrencyTest _switchContextTest(const std::shared_ptr<HomeSwitchRun>& run, CurrencyTest ownerCurrent,
                                  bool compareProtocol = true);
  // `nextKind`: the kind the switch starts after the stop (a Draxo tunnel moving to Draxo keeps its place).
  CapturedStop _captureSwitchStop(CurrencyTest contextCurrent, std::optional<VPNProtocolType> nextKind = std::nullopt);
  struct SwitchReplace {
    std::shared_ptr<HomeSwitchRun> run;
    VPNProtocolType protocol = VPNProtocolType::korvelDraxo;
    CapturedStop capturedStop;
    CurrencyTest current;
    CurrencyTest contextCurrent;
    bool userInitiated = true;
    // Run after the old tunnel is down, before the new connect (the switch selects again).
    std::function<void()> beforeConnect;
    PendingAttemptHook onPendingAttempt;
  };
  toolkit::async::Task<void> _replaceLiveTunnel(SwitchReplace replace);
  toolkit::async::Task<void> _endSwitch(std::shared_ptr<HomeSwitchRun> run, CurrencyTest current);
  // The stop-failed bookkeeping (connection/protocol/home_switch_errors.cpp; the failed stop's
  // target is _switch's): whether a text is a stop-failed text.
  bool _isStopFailedText(const std::optional<std::string>& text);
  // Moving the live tunnel to the service the user picked (connection/home_move_service.cpp).
  toolkit::async::Task<void> _moveTunnelTo(ActiveServicePtr target);
  // The user's protocol pick and its rules (connection/protocol/home_protocol_choice.cpp).
  toolkit::async::Task<void> _customerPicksProtocol(VPNProtocolType protocol);
  toolkit::async::Task<void> _showSplitNeedsDraxoNotice(VPNProtocolType picked);
  // Opens the split routes editor (openLocationSplitRoutes) and handles the settings results
  // it reports.
  toolkit::async::Task<void> _openSplitRoutesForPick();
  // Whether this build has the split routes page: the notice that a split service stays on
  // Draxo then offers a button that opens it.
  static constexpr bool kSplitRoutesPageBuilt = true;
  std::optional<std::string> _connectBlockedReasonKey() const;
  std::optional<std::string> _unavailableProtocolMessageKey() const;
  // The pill's pieces (connection/protocol/home_protocol_pill.cpp).
  double _protocolPillWidth(toolkit::ui::BuildContext& context, const std::vector<VPNProtocolType>& items);
  // The protocols of the selected service whose configuration must be reinstalled, in order.
  std::vector<VPNProtocolType> _reinstallMenuProtocols() const;
  // The TV layout's protocol row and its page (connection/protocol/home_protocol_tv.cpp).
  toolkit::ui::WidgetPtr _tvProtocolRow(toolkit::ui::BuildContext& context);
  toolkit::async::Task<void> _openTvProtocolPage();
  // The protocol the pill and the TV row show: _protocol when offered, else the first offered.
  std::optional<VPNProtocolType> _shownProtocol(const std::vector<VPNProtocolType>& extra = {}) const;
  // The body of _switchProtocolForZel once its refusals passed (connection/protocol/home_protocol_zel.cpp).
  toolkit::async::Task<bool> _runSwitchForZel(ZelProtocolSwitch request, ActiveServicePtr target);

  // ---- free tier, trial offers and the openers (free/*.cpp)

  void _initFreeTier();
  void _disposeFreeTier();
  toolkit::ui::WidgetList _sheetActiveExtras(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetList _sheetFreeCards(toolkit::ui::BuildContext& context);
  // The free-tier or trial card under the ring; null for none.
  toolkit::ui::WidgetPtr _freeHomeCard(toolkit::ui::BuildContext& context);
  toolkit::async::Task<void> _openServerSettings(ActiveServicePtr service);
  toolkit::async::Task<void> _openShareLoadSettings(ActiveServicePtr service);
  toolkit::ui::WidgetPtr _splitExitRowNotice(toolkit::ui::BuildContext& context, const ActiveServicePtr& service);
  // Loading the free tier: capabilities, configuration and the saved free service
  // (free/home_free_load.cpp). A result that is no longer current is dropped.
  toolkit::async::Task<void> _loadFreeAvailable();
  // Resolves the checkout route of an upsell with prices that the page has not resolved yet;
  // its routed copy is what the home cards show (free/home_free_load.cpp).
  void _resolveHomeRoute(const std::optional<FreeUpsell>& upsell);
  // The promo code and discount of the free offers (the limits', else the upsell's, else the
  // built-in ones).
  std::string _freePromoCode() const;
  std::int64_t _freeDiscountPct() const;
  // One traffic sample of a running free tunnel: the speed-cap offer and the usage bytes
  // (free/home_free_traffic.cpp).
  toolkit::async::Task<void> _sampleFreeSpeedAndUsage();
  // The purchase flows the free offers open (free/home_free_offers.cpp).
  toolkit::async::Task<void> _openFreePersonalWithPromo(std::string promo, std::string source);
  toolkit::async::Task<void> _addNewServerOnTab(PurchaseTab tab);
  void _showFreeComparePlans();
  // The trial offer (free/home_trial_offer.cpp).
  toolkit::async::Task<void> _loadTrialOffer();
  void _dismissTrial(const std::string& reason);
  toolkit::async::Task<void> _openTrial(std::string source = "trial_banner");
  toolkit::async::Task<void> _openOneTimePurchase();
  // The location picker of a one-time purchase, under the captured scope; completes when it
  // has closed.
  toolkit::async::Task<void> _pushOneTimePurchase(AccountRequestScope scope);
  // The full-screen trial welcome that replaces the page for a signed-in account without a
  // service (free/home_trial_welcome.cpp): whether it shows now, and the view (null when not).
  bool _trialWelcomeShown() const;
  toolkit::ui::WidgetPtr _trialWelcomeView();
  // The reload a settings screen's result asks for (free/home_settings_openers.cpp).
  toolkit::async::Task<void> _handleServerSettingsResult(ServiceSettingsResult result);
  // The settings page from the top bar's settings button, and its sign-out callback: the
  // list goes and a live tunnel is stopped (services/home_settings_page.cpp).
  toolkit::async::Task<void> _openSettings();
  void _onSettingsLogout();
  // The listed split exits that are down, without those the user dismissed; dismissing them
  // (free/home_split_exit_cards.cpp).
  ActiveServiceList _homeSplitExits() const;
  void _dismissSplitExits();
  // The one-line strip of those exits under another home card; null when there are none.
  toolkit::ui::WidgetPtr _splitExitStrip();

  // ---- tunnel health, connection check, autofix and the trouble-shooter (connection/health/home_tunnel_health*.cpp,
  //      connection/health/home_connection_check*.cpp, connection/autofix/home_autofix*.cpp, connection/autofix/home_troubleshooter*.cpp)

  void _initHealthHooks();
  void _disposeHealthHooks();
  // The connection-check button below the ring; null when not shown.
  toolkit::ui::WidgetPtr _connectionCheckButton(toolkit::ui::BuildContext& context);

  // Health checks of a connected tunnel (connection/health/home_tunnel_health*.cpp). The target of a
  // check is the controller's live service, else the selected one ("" without either).
  std::string _healthTargetServiceId() const;
  // One health check: with `settle`, the watchdog's settle wait first (after a connect).
  toolkit::async::Task<void> _checkTunnelHealth(bool settle);
  toolkit::async::Task<void> _tunnelHealthGiveUp(std::string serviceId, VPNProtocolType protocol);
  toolkit::async::Task<void> _tunnelHealthReconnect(std::string serviceId, VPNProtocolType protocol);
  // The Russia rule of a dead tunnel: whether it applies, and whether the network country
  // (known) or only the UI language places the client in Russia. Only a known country switches
  // the tunnel to Draxo; the UI language alone offers the switch on the notice.
  enum class RussiaNoTraffic { no, byNetworkCountry, byLanguageOnly };
  RussiaNoTraffic _russiaNoTrafficCase(const std::string& serviceId, VPNProtocolType protocol);
  // The silent recovery: a stop and a fresh connect of the same service under a switch hold.
  toolkit::async::Task<void> _tunnelHealthRecover(std::string serviceId, VPNProtocolType protocol);
  // The page's switch of the live tunnel of the service to Draxo; true when it was taken.
  toolkit::async::Task<bool> _switchLiveTunnelToDraxo(ActiveServicePtr service);
  // The UI language code, deprecated subtags replaced ("" unmounted).
  std::string _uiLanguageCode();
  toolkit::async::Task<DeviceNetworkReading> _readDeviceNetwork();
  // The tunnel-health notice with an action button; `onAction` runs when it is pressed.
  void _showTunnelHealthNotice(const std::string& text, const std::string& actionLabel, std::function<void()> onAction);
  void _setTunnelHealthInRecovery(bool recovering);
  static constexpr time::Duration draxoQualityReadBound = std::chrono::seconds(2);

  // Autofix owners and the trouble-shooter's reconnect (connection/autofix/home_autofix*.cpp).
  // Creating an owner requires a selected service (none without one).
  HomeAutofixOwnerPtr _newAutofixOwner(DisconnectSource source = DisconnectSource::autofix);
  bool _autofixSameFlow(const HomeAutofixOwner& owner) const;
  bool _autofixContextCurrent(const HomeAutofixOwner& owner) const;
  bool _autofixCurrent(const HomeAutofixOwner& owner) const;
  bool _autofixResync(HomeAutofixOwner& owner) const;
  AdoptHook _autofixAdoptIntent(const HomeAutofixOwnerPtr& owner);
  // True: reconnected and traffic seen; false: no traffic or the connect failed for good;
  // none: stopped without a verdict (the reason goes to args.onUnknown).
  toolkit::async::Task<std::optional<bool>> _autofixReconnect(HomeAutofixOwnerPtr owner, HomeAutofixReconnectArgs args);
  toolkit::async::Task<std::optional<bool>> _autofixReconnectRun(HomeAutofixOwnerPtr owner,
                                                                 HomeAutofixReconnectArgs args);
  toolkit::async::Task<bool> _autofixForceStop(HomeAutofixOwnerPtr owner,
                                               DisconnectSource source = DisconnectSource::autofix);
  toolkit::async::Task<void> _autofixRestoreConnect(HomeAutofixOwnerPtr owner, bool lenient = false);
  toolkit::async::Task<void> _autofixRestore(HomeAutofixOwnerPtr owner);
  static bool _autofixRetryable(const std::string& text);
  static constexpr time::Duration autofixReconnectDeadline = std::chrono::seconds(240);

  // The trouble-shooter's VPN-off window (connection/autofix/home_troubleshooter*.cpp).
  static constexpr time::Duration autofixRestoreLimit = std::chrono::seconds(35);
  static constexpr time::Duration autofixWindowLimit = std::chrono::seconds(110);
  toolkit::async::Task<void> _autofixOpenWindow(HomeAutofixOwnerPtr owner);
  toolkit::async::Future<void> _autofixCloseWindow(HomeAutofixOffWindowPtr window, bool restore,
                                                   bool respectDeadTunnel = true);
  toolkit::async::Task<void> _autofixRunClosing(HomeAutofixOffWindowPtr window, bool restore);
  void _autofixExpireWindow(HomeAutofixOffWindowPtr window);
  // The measurement's stop of the tunnel for a check; fails when the owner moved on or the
  // VPN does not stop.
  toolkit::async::Task<void> _autofixStopForCheck(HomeAutofixOwnerPtr owner);
  // Whether a live tunnel of the selected service carries traffic now.
  toolkit::async::Task<bool> _autofixAliveNow(HomeAutofixOwnerPtr owner);
  // The trouble-shooter's report that the backend found nothing to fix.
  void _autofixEverythingInOrder(const HomeAutofixOwner& owner, const std::string& controllerServiceId);
  // The trouble-shooter controller of one visit for the selected service, built with the
  // page's operations on the tunnel and listened to (connection/autofix/home_autofix_controller*.cpp):
  // null without a selected service. Its network measurement (which may stop the VPN for the
  // check) and its checkout of what a solution buys.
  std::shared_ptr<AutofixController> _createOwnedAutofixController(ActiveServicePtr service);
  toolkit::async::Task<AutofixNetworkFacts> _autofixNetworkCheck(HomeAutofixOwnerPtr owner);
  toolkit::async::Task<void> _autofixCheckout(HomeAutofixOwnerPtr owner, AutofixPurchase purchase);
  // What the page hands the trouble-shooter for a service (connection/autofix/home_troubleshooter_inputs.cpp):
  // whether it may open for it (not a guest, company or outside service), the id its
  // controller works under (a free service's latest free session), whether a paid Russian
  // route is allowed, and the place its page shows.
  static bool _autofixOffered(const ActiveServicePtr& service);
  static std::string _autofixControllerServiceId(const ActiveService& service);
  bool _autofixPaidRussianRouteAllowed(const ActiveService& service) const;
  std::string _autofixLocationLabel(const ActiveService& service, const std::string& languageCode) const;
  // The trouble-shooter card under the ring (connection/autofix/home_autofix_card.cpp): the
  // reason to offer it for the selected service (none: no card), the card itself (null
  // without a reason), its close button's dismissal, and whether the home error is one about
  // the platform's system extension (no card then).
  std::optional<AutofixTriggerReason> _homeAutofixReason();
  toolkit::ui::WidgetPtr _autofixHomeCard(toolkit::ui::BuildContext& context);
  void _dismissAutofixCard();
  bool _homeErrorAboutSystemExtension();
  // Opens the trouble-shooter for the selected service from `entry` ("card", "snackbar" or
  // "connection_check"), for a service it may open for; the tunnel-health message goes first
  // (connection/autofix/home_autofix_open.cpp).
  toolkit::async::Task<void> _openAutofix(std::string entry);

  // The connection check's side on the home page (connection/health/home_connection_check*.cpp).
  HomeConnectionCheckRecord _captureConnectionCheck();
  bool _checkSessionCurrent(const HomeConnectionCheckRecord& check) const;
  bool _checkCurrent(const HomeConnectionCheckRecord& check) const;
  // The advice the user chose on the check's page, guarded by the check's tests.
  toolkit::async::Task<void> _onConnectionCheckAdvice(HomeConnectionCheckRecord check, ConnectionCheckAdvice advice);
  toolkit::async::Task<void> _applyConnectionCheckAdvice(ConnectionCheckAdvice advice);
  toolkit::async::Task<void> _connectionCheckReconnect();
  // The last connect result the check asks for; none when the check is not current.
  std::optional<ConnectResult> _connectionCheckResult(const HomeConnectionCheckRecord& check) const;
  // Opens the connection check's page for the page's selection; completes when the page is
  // closed (connection/health/home_connection_check_open.cpp).
  toolkit::async::Task<void> _openConnectionCheck();
  // The split probe of one opened check: the account's split configuration sends all other
  // traffic directly for the check's service; false when the check is no longer current.
  toolkit::async::Task<bool> _connectionCheckSplitProbe(HomeConnectionCheckRecord check);
  // The check's report handed to the assistant with the support introduction.
  void _connectionCheckToSupport(const HomeConnectionCheckRecord& check, const std::string& report);
  // The notice of a tunnel given up on: it offers the connection check for a service the
  // app cannot manage.
  void _showTunnelDeadGaveUpNotice();

  // ---- the state of each concern, held in a holder in its concern's folder (under state/),
  //      so that a file names the holder it touches (`_connectFlow._connectCallRunning`)

  HomeConnectFlow _connectFlow;
  HomeLiveTunnel _liveTunnel;
  HomeConnectionReactions _reactions;
  HomeHealthState _health;
  HomeSwitchState _switch;
  HomeProtocolChoice _protocolChoice;
  HomeFreeTierState _free;
  HomeServicesList _servicesList;
  HomeServiceSelectionState _selection;
  HomeServicesPolling _polling;
  HomeSuspendedState _suspended;
  HomeSheetState _sheet;
  HomeRingFitState _ringFit;
  HomeLayoutKeys _keys;

  // ---- fields every concern reads: the button, the identity an operation captures (the
  //      selected service and _protocol), the home error notice and the user's actions

  ConnectState _connectState = ConnectState::disconnect;
  std::optional<time::WallTime> _connectingSince;
  bool _buttonPressed = false;
  int _operationSeq = 0;
  ActiveServicePtr _selectedService;
  VPNProtocolType _protocol = VPNProtocolType::korvelDraxo;
  std::optional<std::string> _homeError;
  std::optional<HomeErrorOrigin> _homeErrorOrigin;
  int _homeErrorSeq = 0;
  bool _homeErrorVpnPermissionDenied = false;
  int _userActionSeq = 0;
  // The binding whose lifecycle this page observes while mounted.
  toolkit::ui::WidgetsBinding* _lifecycleBinding = nullptr;

 private:
  // The listeners and hooks this page registered, released at tear-down.
  std::vector<toolkit::async::ListenerHandle> _listeners;
};

}  // namespace korvel::app
