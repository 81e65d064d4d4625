#pragma once

// MyVPN: the one controller of the tunnel. Static functions only; what it remembers lives in
// one ConnectionState (connection_state.h) that the program's wiring installs and state()
// returns, shared by every screen and service that connects, stops, probes or reports on the
// tunnel. Everything runs on the app's event loop, without locks.
//
//   ConnectionStatus s = co_await MyVPN::status({.isCurrent = [&] { return mine(); }});
//   bool up = co_await MyVPN::connectService(service, std::nullopt, std::nullopt, true);
//   bool down = co_await MyVPN::disconnect({.source = DisconnectSource::cli});
//   MyVPN::connectionRevision().addListener([] { reread(); });
//   if (MyVPN::state().splitTunnelActive) ...
//
// Ordering: every connect and every stop takes the next intentRevision, and an operation
// acts after a wait only while its revision, the account revision and its credentials
// still hold, so the newest intent wins. Native starts run one after another
// (_runNativeStart) behind every stop in flight (_nativeStops) and behind a shutdown that
// was never confirmed; the controller's own preference writes form one chain
// (_mutatePreferences). Drivers are made per connect by VPNProtocolFactory::createByType.
// Definitions are split by concept. Here: connection_state.cpp (the state's slot),
// my_vpn_status.cpp, my_vpn_preferences.cpp, my_vpn_restore.cpp, my_vpn_holds.cpp,
// my_vpn_on_demand.cpp, my_vpn_connection_check.cpp, my_vpn_selected_service.cpp. connect/: the service connect,
// the raw connect and the connect gates, native start serialisation, apply attempts, attempt
// reporting and the port ladder. stop/: stops and physical stop receipts. free/: the free
// tier's allocation and lease expiry. draxo_tunnel/: the owned Draxo stop and restart, the
// company policy watch and the per-program route exits. resume/: the home screen's
// automatic resume pace (VpnAutoResume) and what an attempt answers (ResumeOutcome).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/business/corporate_policy_watch.h"
#include "app/models/active_service.h"
#include "app/models/relay_routing_rule.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/connection/connection_state.h"
#include "app/services/connection/disconnect_source.h"
#include "app/services/connection/hold/reconnect_hold_plan.h"
#include "app/services/connection/switch_hold.h"
#include "app/services/call_results/connect_result.h"
#include "app/services/protocols/connection_status.h"
#include "app/services/draxo/policy/draxo_policy_recovery.h"
#include "app/services/call_results/physical_stop.h"
#include "app/services/protocols/vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "app/utils/revision_counter.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class VPNConfigurationApplyAttempt;
using VPNConfigurationApplyAttemptPtr = std::shared_ptr<VPNConfigurationApplyAttempt>;

// A test that may answer none; each use says what none counts as.
using NullableTest = std::function<std::optional<bool>()>;

struct VpnStatusOptions {
  // The caller is still current; a false answer ends the probe with unknown (none, or an
  // answer of none, counts as current).
  NullableTest isCurrent;
  // An unknown answer stays unknown instead of counting as disconnected.
  bool preserveUnknown = false;
};

struct DisconnectOptions {
  DisconnectSource source = DisconnectSource::app;
  // Asked first; false cancels the stop (the answer is then false).
  NullableTest beforeNativeStop;
  bool keepReconnectHold = false;
  // The kind started right after this stop, when the stop makes way for a connect. A Draxo
  // tunnel stopped for a Draxo start is stopped as a move: the runner keeps its place (the
  // adapter and its capture routes) for that start, so nothing leaves outside the tunnels
  // in between.
  std::optional<VPNProtocolType> nextKind;
};

// What a stop is begun with (_beginDisconnect); every member is optional.
struct BeginDisconnectOptions {
  NullableTest beforeNativeStop;
  VpnDriver capturedHandler;
  PhysicalStop capturedPhysicalStop;
  NullableTest ownsCompletion;
  NullableTest ownsSession;
  // As DisconnectOptions::nextKind.
  std::optional<VPNProtocolType> nextKind;
};

// One driver start of a service connect, for the port ladder.
struct PortLadderStart {
  AccountRequestScope scope;
  std::optional<std::string> analyticsOwner;
  std::string config;
  VpnDriver driver;
  std::function<bool()> isCurrent;
  std::function<void()> markNativeIssued;
  VPNProtocolType kind = VPNProtocolType::korvelDraxo;
  std::string serviceId;
};

// One driver start as it is reported.
struct ConnectAttempt {
  AccountRequestScope scope;
  std::optional<std::string> analyticsOwner;
  int port = 0;
  VpnDriver driver;
  std::function<bool()> isCurrent;
  std::function<bool()> stillThisAttempt;
  VPNProtocolType kind = VPNProtocolType::korvelDraxo;
  ConnectResult result;
  std::string serviceId;
  time::WallTime startedAt{};
};

// The connect a failure before any driver start belongs to (the early-failure record).
struct EarlyConnectFailure {
  AccountRequestScope scope;
  std::string serviceId;
  VPNProtocolType kind = VPNProtocolType::korvelDraxo;
  int accountRevision = 0;
  bool userInitiated = false;
};

// The controller's stop of a connect's tunnel, made by _captureConfigurationAttemptStop:
// a source and an optional receiver of the stop's new intent revision.
using CapturedAttemptStop =
    std::function<toolkit::async::Future<bool>(DisconnectSource, std::function<void(int)>)>;

struct SwitchHoldOptions {
  // The new connect reaches the backend during the gap whatever the service and kind say.
  bool needsApiInWindow = false;
  bool preEnrolled = false;
  bool userInitiated = true;
};

// What resolveSelectedService weighs besides the kind, the selection and the list.
struct SelectedServiceOptions {
  // The service whose tunnel is up (the home screen passes the pinned id).
  std::optional<std::string> activeServiceId;
  // Prefer services that are not free (right after a purchase).
  bool avoidFree = false;
  // The service connected most recently.
  std::optional<std::string> lastConnectedServiceId;
  // A service just bought, to be selected.
  std::optional<std::string> purchasedServiceId;
};

// What reconnectIfActive is asked with besides the service id; every member is optional.
struct ReconnectOptions {
  // The account's services; unset: the backend's list under the reconnect's scope and test.
  std::function<toolkit::async::Future<DataOrFailure<ActiveServiceList>>()> getActiveServices;
  // Asked first when the replacement's kind is chosen; none: the service's preferred kind.
  std::function<std::optional<VPNProtocolType>(const ActiveService&)> resolveProtocol;
  // The caller's tunnel ran before its change: go on also without an active service and
  // when the status is not live.
  bool wasActiveBeforeSave = false;
  // The revision the caller owns; unset: intentRevision at the call.
  std::optional<int> expectedIntentRevision;
  // Called at every currency test that finds the reconnect superseded.
  std::function<void()> onSuperseded;
  // The service to connect in place of the one whose tunnel runs; unset: the same one.
  std::optional<std::string> replacementServiceId;
  // Skip the in-place apply of a connected Draxo tunnel.
  bool forceReconnect = false;
  // When the in-place apply was not applied, keep the live tunnel and answer false.
  bool preserveLiveDraxo = false;
  bool userInitiated = false;
  // Loads the service's configuration for a kind; unset: loadServiceConfiguration.
  std::function<toolkit::async::Future<DataOrFailure<ActiveServicePtr>>(ActiveServicePtr, VPNProtocolType)>
      loadConfiguration;
  int maxAttempts = 3;
  time::Duration retryDelay = std::chrono::seconds(2);
  // The caller's apply attempt; unset: the reconnect makes its own and finishes it.
  VPNConfigurationApplyAttemptPtr configurationApply;
};

// What a split-tunnel connect is asked with besides the services and the rules.
struct SplitConnectOptions {
  // The user agreed to connect although some of the rules cannot be honoured on this device
  // (splitTunnelUnhonouredRules answers which); without it such a split does not connect.
  bool acceptUnhonouredRules = false;
};

class MyVPN {
 public:
  // ---- connection state and results

  // The state of the run (or of the test) installed now; none installed ends the process
  // with a message (a programming error).
  static ConnectionState& state() { return installedConnectionState(); }
  // Raised at every change of the tunnel's picture.
  static RevisionCounter& connectionRevision() { return state().connectionRevision; }

  static constexpr time::Duration dropAutoRestoreWait = std::chrono::seconds(5);

  static constexpr const char* kActiveServiceIdKey = "vpn.active_service_id";
  static constexpr const char* kActiveProtocolKey = "vpn.active_protocol";
  static constexpr const char* kPreferredProtocolKey = "vpn.preferred_protocol";
  static constexpr const char* kOnDemandServiceIdKey = "vpn.on_demand_service_id";

  // Details of a connect that found no configuration for its kind, whose configuration
  // download gave none, and whose move could not stop the tunnel that ran.
  static constexpr const char* kConfigurationUnavailable = "Selected protocol configuration is unavailable";
  static constexpr const char* kDownloadUnavailable = "Configuration unavailable";
  static constexpr const char* kPreviousTunnelDidNotStop = "Previous tunnel did not stop";
  // The detail of a free connect whose fresh allocation failed.
  static constexpr const char* kFreeNotRenewed = "FREE access could not be renewed";
  // Texts of a native start refused because an earlier stop is pending.
  static constexpr const char* kPreferenceMutationNotDrained = "Previous VPN preference mutation is not drained";
  static constexpr const char* kShutdownNeedsOwnedStop = "Previous VPN shutdown requires a new owned Stop";
  static constexpr const char* kShutdownNotConfirmed = "Previous VPN shutdown is not confirmed";
  // The message of a stop of a Draxo tunnel this run of the app holds no stop for.
  static constexpr const char* kQuitToEndDraxoTunnel =
      "This Draxo tunnel was started before the app last opened and only its own stop can end it; quit "
      "KorvelVPN to end it";

  // ---- tunnel status probe

  static constexpr time::Duration _statusProbeBudget = std::chrono::seconds(6);
  // The kinds the probe and the fence test walk, in order.
  static const std::vector<VPNProtocolType>& candidateKinds();

  // The tunnel's state; never fails (see the probe's own file for the order and adoption).
  static toolkit::async::Future<ConnectionStatus> status(VpnStatusOptions options = {});
  // Every candidate engine that is not down, for a log line: "wireguard=connected,..." or
  // "none"; "superseded" when the caller or the account moved on.
  static toolkit::async::Future<std::string> liveProbe(std::function<bool()> isCurrent);
  // One debug line "[KorvelTrace] " + text.
  static void trace(const std::string& text);
  // The whole milliseconds since `start`, followed by "ms".
  static std::string _ms(time::MonoTime start);

  // ---- physical stop receipts and unconfirmed shutdowns

  static PhysicalStop _physicalStopFor(const VpnDriver& driver, int intent, const AccountRequestScope& scope);
  static void _forgetPhysicalStop(const PhysicalStop& stop);
  static void _confirmedNativeStop(const VpnDriver& driver, const AccountRequestScope& scope);
  static toolkit::async::Future<bool> _confirmQueuedNativeStop(VpnDriver driver, AccountRequestScope scope,
                                                               PhysicalStop physicalStop = nullptr);
  static toolkit::async::Future<bool> _stopExpiredNativeAttempt(VpnDriver driver, PhysicalStop physicalStop = nullptr);
  static toolkit::async::Future<bool> _everyEngineDisconnected(std::function<bool()> isCurrent);
  // True exactly for the three texts of a pending previous stop.
  static bool isPreviousStopPending(const std::optional<std::string>& detail);

  // ---- disconnecting and stop ownership

  static toolkit::async::Future<bool> disconnect(DisconnectOptions options = {});
  static toolkit::async::Future<bool> _beginDisconnect(DisconnectSource source, BeginDisconnectOptions options = {});
  // A stop taken now and fired later only when the world did not move; it fires once.
  // `nextKind` as DisconnectOptions::nextKind.
  static std::function<toolkit::async::Future<bool>()> captureConditionalStop(
      VpnDriver driver, NullableTest beforeNativeStop, std::string serviceId, PhysicalStop capturedPhysicalStop = nullptr,
      DisconnectSource source = DisconnectSource::app, std::optional<VPNProtocolType> nextKind = std::nullopt);
  static std::function<toolkit::async::Future<bool>()> captureCurrentConditionalStop(
      NullableTest beforeNativeStop, std::string serviceId, DisconnectSource source = DisconnectSource::app,
      std::optional<VPNProtocolType> nextKind = std::nullopt);
  static toolkit::async::Future<bool> waitUntilDisconnected(time::Duration budget, std::function<bool()> isCurrent,
                                                            VpnDriver stoppedHandler = nullptr);
  static toolkit::async::Future<ConnectionStatus> _ownedDisconnectStatus(VpnDriver driver);
  static toolkit::async::Future<bool> stopProtocolHandler(VpnDriver driver);

  // The controller's preference chain and what it writes.
  static toolkit::async::Future<void> _rememberActive(std::optional<std::string> serviceId,
                                                     std::optional<VPNProtocolType> kind);
  static toolkit::async::Future<bool> _mutatePreferences(NullableTest isCurrent,
                                                         std::function<toolkit::async::Future<void>()> action);
  static toolkit::async::Future<void> _writeOnDemandService(std::optional<std::string> serviceId);

  // ---- native start serialisation

  static toolkit::async::Future<ConnectResult> _runNativeStart(
      VpnDriver driver, std::function<bool()> isCurrent, std::function<bool()> nativeIssued,
      std::function<toolkit::async::Future<ConnectResult>()> startStep,
      std::function<PhysicalStop()> readCapturedPhysicalStop = nullptr);

  // ---- configuration apply attempts

  static VPNConfigurationApplyAttemptPtr beginOwnedConfigurationApply(NullableTest isCurrent = nullptr);
  static bool _credentialsCurrent(const AccountRequestScope& scope, bool signedIn);
  static CapturedAttemptStop _captureConfigurationAttemptStop(const VPNConfigurationApplyAttemptPtr& attempt,
                                                             int accountRevision, VpnDriver driver, int intent,
                                                             std::optional<std::string> previousServiceId,
                                                             std::string serviceId,
                                                             PhysicalStop capturedPhysicalStop = nullptr);

  // ---- connect attempt reporting and the port ladder

  static void _reportConnectAttempt(ConnectAttempt attempt);
  static void _recordEarlyConnectFailure(ConnectResult result, EarlyConnectFailure attempt);
  static toolkit::async::Future<ConnectResult> _connectWithPortLadder(PortLadderStart start);

  // ---- desired state and launch restore

  static toolkit::async::Future<void> restoreActiveService();
  static toolkit::async::Future<void> dropAutoRestoreBounded(std::string reason);
  static toolkit::async::Future<bool> reconcileAutoRestoreOnLaunch() { return toolkit::async::makeReadyFuture(false); }
  static toolkit::async::Future<bool> isKillSwitchBlocked() { return toolkit::async::makeReadyFuture(false); }
  // Hands the running Draxo tunnel back to the Draxo client's renewal with a fresh owned stop
  // and owned restart at the present intent revision; false without a Draxo tunnel of an
  // active service, during a split tunnel, and when the client refuses or fails.
  static toolkit::async::Future<bool> resumeDraxoRenewal();

  // ---- connecting

  // Reads "vpn.preferred_protocol"; a kind stored by its name becomes the preferred one and,
  // while no driver is active, the selected one. A failed read changes nothing.
  static toolkit::async::Future<void> loadPreferredProtocol();

  // The user's pick: set at once, written to "vpn.preferred_protocol" in the background (a
  // failed write is ignored).
  static void rememberPreferredProtocol(VPNProtocolType kind);
  static void clearPreferredProtocol();

  // Connects the service with `protocol` (none: the service's preferred kind); true when the
  // tunnel came up, or when that service's tunnel of that kind already runs (nothing is
  // started again); after false, lastConnectResult holds the reason when the attempt got that
  // far (superseded: a newer intent owns the screen). A tunnel of another service or kind that
  // runs when the start's turn comes is stopped first (the tunnel moves); a failure before
  // that leaves it running, and a failed start leaves the controller's picture of what runs
  // (driver and selected kind) as it was. With freeAllocationPrepared the caller already
  // allocated a fresh free pair for this connect.
  static toolkit::async::Future<bool> connectService(ActiveServicePtr service, std::optional<VPNProtocolType> protocol,
                                                     std::optional<std::string> draxoMode = std::nullopt,
                                                     bool userInitiated = false,
                                                     VPNConfigurationApplyAttemptPtr configurationApply = nullptr,
                                                     bool freeAllocationPrepared = false);

  // ---- connect gates and lookups (connect/my_vpn_connect_gates.cpp)

  // Translation keys of the reasons a service cannot connect.
  static constexpr const char* kSplitNeedsDraxoUnavailableKey = "split_needs_draxo_unavailable";
  static constexpr const char* kDraxoEngineUnavailableKey = "draxo_engine_unavailable";
  static constexpr const char* kNoSupportedProtocolKey = "no_supported_protocol_for_device";
  static constexpr const char* kProtocolConfigurationUnavailableKey = "protocol_configuration_unavailable";
  // What a configuration load answers to a caller that moved on.
  static constexpr const char* kConfigurationSupersededMessage = "Configuration superseded";

  // Whether the service has a kind to connect with and its configuration (or will download it).
  static bool canConnect(const ActiveService& service, std::optional<VPNProtocolType> protocol = std::nullopt);
  // None when canConnect holds; otherwise the translation key of the reason.
  static std::optional<std::string> connectBlockedReasonKey(const ActiveService& service,
                                                            std::optional<VPNProtocolType> protocol);
  // The reason none of the service's configured kinds can run here; none when one can or it
  // configures none.
  static std::optional<std::string> unsupportedProtocolsReasonKey(const ActiveService& service);
  static std::string _draxoUnavailableReasonKey() { return kDraxoEngineUnavailableKey; }
  // The service with its configuration for the kind: itself when it carries it, else the
  // download of its entry's configuration. A caller that moved on gets the failure
  // kConfigurationSupersededMessage ("configuration_superseded"); never fails.
  static toolkit::async::Future<DataOrFailure<ActiveServicePtr>> loadServiceConfiguration(
      ActiveServicePtr service, VPNProtocolType kind, std::optional<AccountRequestScope> accountScope = std::nullopt,
      std::function<bool()> isCurrent = nullptr);
  // The kind itself when it runs here now and the service offers it; else none.
  static std::optional<VPNProtocolType> _resolveExactProtocol(const ActiveService& service, VPNProtocolType kind);
  static std::vector<VPNProtocolType> availableProtocolsForService(const ActiveService* service);
  // The kind of the active driver; none without one.
  static std::optional<VPNProtocolType> activeProtocolType();
  // The service the home screen pins on top: the id itself, or with split tunnelling on, the
  // first split service of the list.
  static std::optional<std::string> pinnedServiceId(const std::optional<std::string>& serviceId,
                                                    const ActiveServiceList& services, bool splitActive);
  // Clears the kill switch's on-demand setting (none on this platform: completes at once).
  static toolkit::async::Future<void> _clearOnDemandElsewhere(VPNProtocolType kind);

  // Raises a base64 WireGuard profile without a service; false when the text is not a valid
  // profile, no driver can be made, the start fails or a newer intent came meanwhile.
  static toolkit::async::Future<bool> connect(std::string base64Profile);

  // ---- connects in progress (connect/my_vpn_pending_connect.cpp)
  //
  // A connect is pending from the moment it is called until it answers: the tunnel is
  // "connecting" for whoever reports it, even while the engine has not been asked yet.

  using PendingConnect = app::PendingConnect;
  // The pending connect while its intent is still the newest; none otherwise.
  static std::optional<PendingConnect> pendingConnect();
  // Raised whenever a connect becomes pending or ends.
  static RevisionCounter& connectActivity() { return state().pending.connectActivity; }
  // Marks a connect pending under `intent` (the revision it holds, or the newest one before it
  // takes its own); the token names it for the calls below.
  static std::uint64_t _beginPendingConnect(std::optional<std::string> serviceId,
                                            std::optional<VPNProtocolType> protocol, int intent);
  // The pending connect now runs under `intent` (it took or adopted that revision).
  static void _adoptPendingIntent(std::uint64_t token, int intent);
  // The connect answered; a newer pending connect is left alone.
  static void _endPendingConnect(std::uint64_t token);

  // ---- free tier: lease expiry and the connection check's readers (free/my_vpn_free_lease.cpp,
  // my_vpn_connection_check.cpp) ----

  // Whether a free service must be allocated afresh before its tunnel starts.
  static bool isFreeServiceLeaseExpired(const ActiveService& service);
  // After a failed start of a free service: whether the failure means the lease ran out.
  static bool _isFreeLeaseEnrollmentExpired(const std::optional<std::string>& detail, ConnectResultReason reason);
  static std::optional<std::string> latestFreeSessionId();
  static bool _sameServiceOrFree(const std::string& id, const std::optional<std::string>& other);
  static VPNProtocolType connectionCheckProtocol(const ActiveService* service, VPNProtocolType kind);
  static std::optional<ConnectResult> connectionCheckResultFor(const std::string& serviceId, VPNProtocolType kind);
  // Whether the tunnel is up right now, for a connection check's live probes: true when
  // connected, false when disconnected, none while it is on its way or unknown.
  static toolkit::async::Future<std::optional<bool>> tunnelUpNow();
  static std::map<std::string, std::string> zelLocalFailureContext(const std::string& tunnelStatus);

  // ---- owned Draxo stop and restart, renewal and the company policy watch
  // (draxo_tunnel/my_vpn_owned_draxo.cpp, draxo_tunnel/my_vpn_corporate_policy.cpp) ----

  using CorporatePolicyTarget = app::CorporatePolicyTarget;
  static CorporatePolicyWatch& _corporatePolicyWatch() { return state().companyPolicy._corporatePolicyWatch; }
  static OwnedDraxoStop _ownedDraxoStop(std::string serviceId, VpnDriver driver, int intent, int accountRevision,
                                        std::optional<AccountRequestScope> scope,
                                        std::function<PhysicalStop()> readPhysicalStop, bool signedIn);
  static OwnedDraxoRestart _ownedDraxoRestart(AccountRequestScope scope, std::function<void(int, int)> advance,
                                              bool signedIn, std::function<bool()> isCurrent, VpnDriver driver,
                                              std::function<int()> revision, std::string serviceId,
                                              VPNConfigurationApplyAttemptPtr configurationApply = nullptr,
                                              std::function<void()> onFinished = nullptr,
                                              std::function<void(PhysicalStop)> onPhysicalIssued = nullptr);
  static toolkit::async::Future<bool> _watchCorporatePolicy(ActiveServicePtr service, int accountRevision,
                                                            int policyVersion, int intentRevision, VpnDriver driver,
                                                            bool checkImmediately = false);
  static bool corporateConnectUsesDraxo(const ActiveService& service, VPNProtocolType selected,
                                        std::optional<VPNProtocolType> protocol = std::nullopt);
  static bool switchesDraxoService(VPNProtocolType kind, const std::optional<std::string>& activeServiceId,
                                   const std::string& serviceId);
  // Before a recovery switch after a failed health check: true when the device was enrolled
  // again with a replaced key; otherwise the service's cached profile is dropped (its offline
  // copy kept) and the answer is false.
  static toolkit::async::Future<bool> prepareDraxoRecovery(std::string serviceId, std::function<bool()> isCurrent);
  // What applying a changed Draxo start setting (the battery saver) did to the running tunnel.
  enum class DraxoSettingApply { noTunnel, reconnected, nextConnect };
  struct DraxoStartSettingOptions {
    // The tunnel's status; unset: status() keeping unknown as it is.
    std::function<toolkit::async::Future<ConnectionStatus>()> readStatus;
    // Reconnects the service; unset: the reconnect of the active service.
    std::function<toolkit::async::Future<bool>(std::string serviceId)> reconnect;
    // Whether a Draxo tunnel is active; unset: whether the active driver is the Draxo one.
    std::optional<bool> draxoActive;
  };
  static toolkit::async::Future<DraxoSettingApply> applyDraxoStartSetting(DraxoStartSettingOptions options = {});

  using PolicyIntentContinuation = app::PolicyIntentContinuation;

  // ---- application route exits (draxo_tunnel/my_vpn_app_routes.cpp) ----

  // Program key to "direct" or an exit service id, for a Draxo start; empty for a company
  // service and on any error.
  static toolkit::async::Future<std::map<std::string, std::string>> appRouteExitsFor(ActiveServicePtr service);
  // The same before the platform's filter.
  static toolkit::async::Future<std::map<std::string, std::string>> _appRouteExitsFor(ActiveServicePtr service);
  // After a Draxo start that carried `handed` routes: asks the runner for the tunnel core's
  // account of the routes it holds ("appRoutesStatus") and logs it. Never fails.
  static toolkit::async::Future<void> _traceCoreAppRoutes(std::size_t handed);

  // ---- switch and check holds (my_vpn_holds.cpp) ----
  //
  // A switch replaces a live tunnel, a check takes it down for the trouble-shooter's test;
  // both hold the device behind the runner's firewall hold while the tunnel is away:
  //
  //   SwitchHold hold = co_await MyVPN::holdForSwitch(service, VPNProtocolType::vless);
  //   ... hold.run(the switch's work) ...
  //   co_await hold.finish(stillCurrent);   // settles, orphans or releases the hold

  // How long a settling hold waits for the new tunnel, and how long an orphaned hold bears a
  // tunnel that is neither connected nor connecting.
  static constexpr time::Duration reconnectHoldSettle = std::chrono::seconds(15);
  static constexpr time::Duration orphanedHoldIdle = std::chrono::seconds(5);
  // How long a successful connect watches the end of a series of unconfirmed holds.
  static constexpr time::Duration holdConfirmWatch = std::chrono::seconds(150);
  static constexpr time::Duration kOrphanWatchSpan = std::chrono::seconds(150);
  static constexpr time::Duration kHoldPoll = std::chrono::milliseconds(250);

  // Never fails. With the tunnel neither connected nor connecting: a hold without tokens.
  // Otherwise the firewall hold armed with the plan for the service and kind, or, when the
  // runner does not arm, an app gate (only the app's own requests are then held).
  static toolkit::async::Future<SwitchHold> holdForSwitch(ActiveServicePtr service, VPNProtocolType kind,
                                                          SwitchHoldOptions options = {});
  // holdForSwitch for the trouble-shooter's check: not user-initiated, pre-enrolled.
  static toolkit::async::Future<SwitchHold> holdForCheck(ActiveServicePtr service, VPNProtocolType kind);
  // The service's addresses and the resolved hosts of its configuration for the kind.
  static toolkit::async::Future<ReconnectHoldPlan> _reconnectHoldPlan(ActiveServicePtr service,
                                                                      std::optional<VPNProtocolType> kind,
                                                                      bool excludeSelf);
  // "draxo", "wireguard", "hysteria", "xray" or "openvpn": whose routes the held connect checks.
  static std::string holdEngineFor(std::optional<VPNProtocolType> kind);
  // Closes the hold's gate; an owned hold is orphaned and watched when the switch is no
  // longer current or brought no new driver, and otherwise settles on the new tunnel.
  static toolkit::async::Future<void> _finishSwitchHold(SwitchHold hold, bool stillCurrent);
  // Releases an orphaned hold at the tunnel's first connected reading, after 5 s without a
  // connected or connecting tunnel, or after 150 s; leaves alone a hold another owner took.
  static toolkit::async::Future<void> _watchOrphanedHold(int token, VpnDriver endedDriver = nullptr);
  static toolkit::async::Future<void> _settleHold(int token, bool waitForConnect);
  // True at the first connected reading within 15 s; false at disconnected or after 15 s.
  static toolkit::async::Future<bool> _awaitConnectedForHold();
  // At once, or after up to 15 s when the tunnel is connecting; failures release everything.
  static toolkit::async::Future<void> endCheckHold(SwitchHold hold);
  // After a successful connect: releases the orphaned hold once the tunnel reads connected.
  static toolkit::async::Future<void> _releaseOrphanedHold();
  enum class HoldOutcome { connected, failed, connecting };
  // The tunnel's state over `span`: connected, failed (disconnected) or still connecting
  // (the span passed, or stillOwned stopped answering true).
  static toolkit::async::Future<HoldOutcome> _awaitHoldOutcome(time::Duration span,
                                                               std::function<bool()> stillOwned = {});
  // After a successful connect while holds went unconfirmed: a connected outcome within
  // holdConfirmWatch clears the count.
  static toolkit::async::Future<void> _confirmSeriesEnd();

  // ---- the on-demand connect of the kill switch (my_vpn_on_demand.cpp) ----

  // Brings a tunnel up when the kill switch is turned on. A live tunnel is kept as it is: it
  // is never stopped to be raised again. Otherwise the target of the account's services is
  // connected. One at a time; never fails (false on every failure).
  static toolkit::async::Future<bool> connectForOnDemand();
  // The active service, then the selected one, then the first split service, then the first.
  static ActiveServicePtr onDemandTarget(const ActiveServiceList& services,
                                         const std::optional<std::string>& activeServiceId,
                                         const std::optional<std::string>& selectedServiceId);

  // ---- selected service resolution (my_vpn_selected_service.cpp) ----

  // The service the home screen shows as selected and connects: decided from the arguments
  // and the services' fields alone (and canConnect with the kind); writes nothing. `current`
  // is the present selection, or none to choose afresh. A service with a listed id is always
  // the list's own object. None for an empty list, and with avoidFree when every service is
  // free.
  static ActiveServicePtr resolveSelectedService(VPNProtocolType protocol, const ActiveServicePtr& current,
                                                 const ActiveServiceList& services,
                                                 const SelectedServiceOptions& options = {});

  // Whether a connect of the service with the kind must reach the backend during the gap.
  static bool connectNeedsApiInWindow(const ActiveService& service, VPNProtocolType kind, bool preEnrolled,
                                      bool userInitiated);

  // ---- reconnecting an active tunnel (reconnect/)

  // Replaces the running tunnel of the service by a fresh one from its current
  // configuration (or applies the server change to a connected Draxo tunnel in place); true
  // when replaced or applied, false in every other case. Leaves the tunnel alone when the
  // service is not the one whose tunnel runs.
  static toolkit::async::Future<bool> reconnectIfActive(std::string serviceId, ReconnectOptions options = {});
  // After every try of a reconnect failed; nothing to restore on this platform: false at once.
  static toolkit::async::Future<bool> restoreOnDemandAfterFailedReconnect(VPNProtocolType kind,
                                                                          std::string serviceId);

  // ---- node and address-family watches (watches/)

  // Makes the server family and node watches once and hooks them to every services list.
  static void installServerFamilyWatch();
  // Follows a confirmed node change of the service's server: in place for a Draxo tunnel,
  // else by a reconnect. draxoActive: none reads the active driver.
  static toolkit::async::Future<bool> followNodeChange(std::string serviceId,
                                                       std::optional<bool> draxoActive = std::nullopt);
  // Whether the service's own tunnel is connected or connecting now.
  static toolkit::async::Future<bool> _nodeWatchLive(std::string serviceId);

  // ---- the split-tunnel connect (split/)

  // Starts one proxy-engine tunnel in which the rules send traffic direct or through the
  // exits of the given services; true when it came up.
  static toolkit::async::Future<bool> connectSplitTunnel(ActiveServiceList services,
                                                         std::vector<RelayRoutingRule> rules,
                                                         SplitConnectOptions options = {});
  // The rules of a split that this device cannot honour (they would be dropped); empty when
  // every rule is honoured.
  static std::vector<RelayRoutingRule> splitTunnelUnhonouredRules(const std::vector<RelayRoutingRule>& rules);
  // activeServiceId, else the home screen's selected service, else none.
  static std::optional<std::string> draxoExclusionServiceId();

  // ---- the held connect of the assistant (held/)

  // Replaces the running tunnel by the service's inside a switch hold, all under the
  // caller's apply attempt; true when the service's tunnel is up.
  static toolkit::async::Future<bool> connectServiceHeld(ActiveServicePtr service,
                                                         VPNConfigurationApplyAttemptPtr configurationApply);
};

}  // namespace korvel::app
