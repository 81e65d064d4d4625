#pragma once

// DraxoVPNProtocol: the Draxo driver, one object per connect (VPNProtocolFactory makes it),
// and the process-wide facts of the Draxo engine: the check that the runner has the native
// engine, the native-missing mark that check keeps, and the server clock hint.
//
//   DraxoVPNProtocol::configure({&messenger, &executor.clock()});   // the app's entry
//   bool there = co_await DraxoVPNProtocol::nativeAvailable();
//   if (DraxoVPNProtocol::nativeMissing()) ...                      // the mark, lapsing
//   auto driver = std::make_shared<DraxoVPNProtocol>();
//   driver->serviceId = "svc-1";  driver->onPhysicalStart = [](PhysicalStop stop) { ... };
//   ConnectionStatus s = co_await driver->status();                 // the engine's, for any object
//
// nativeAvailable asks "app.korvelvpn/draxo" for "capabilities": true when "wire_major" is
// 1, "packet_adapter" is true and "abi_available" is true or absent, which clears the mark.
// "abi_available" false sets the mark for good; any other unfit answer sets it for 20 s the
// first time since the engine last answered well and for good afterwards; a channel or
// method the runner does not serve sets it for good; any other failure only answers false.
// Runs on the app's event loop.
//
//   DraxoVPNProtocol::NativeStart start{.scope = scope};  ... envelope, payload, identity ...
//   std::optional<ConnectResult> failed = co_await driver->_startNative(std::move(start));
//   bool stopped = co_await driver->disconnect();                   // names the operation id
//   TunnelAdapterState a = co_await DraxoVPNProtocol::tunnelAdapterState();
//   std::optional<bool> captured = co_await DraxoVPNProtocol::routesCaptured();
//
// The device seed travels to the runner as the codec's byte list, which the runner turns
// into the base64 text the tunnel core reads; the start wipes its own copy once sent.
//
// A Draxo tunnel is an owned native operation (DraxoWindowsNativeOperation): only a stop
// naming its operation id ends it. `_startNative` hands one verified envelope to the runner
// as such an operation; `disconnect` stops only the operation this object started, and a
// confirmed stop retires the running session (`_retireWindowsOperation`). `connect` checks
// the engine, loads the device key, takes a warm, pre-enrolled, freshly enrolled or offline
// profile, verifies it and starts it (a warm one through DraxoCachedStart's retries), falls
// back to the next entry candidate, refreshes a stale profile once and records the running
// session; it never throws.
//
// The native generation (`operationEpoch`) orders overlapping starts and stops: every
// asynchronous Draxo step checks that its generation is still current; a retire that is not
// an accepted restart raises it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "app/services/draxo/identity/draxo_identity.h"
#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "app/services/draxo/native/draxo_native_operation.h"
#include "app/services/draxo/native/draxo_split_summary.h"
#include "app/services/draxo/native/tunnel_adapter_state.h"
#include "app/services/call_results/connect_result.h"
#include "app/services/draxo/policy/draxo_policy_recovery.h"
#include "app/services/call_results/physical_stop.h"
#include "app/services/protocols/vpn_protocol.h"
#include "lib/json/json.h"
#include "lib/crypto/random_source.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/worker_pool.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

class DraxoVPNProtocol final : public VPNProtocol {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/draxo";
  // The error codes a Draxo stop fails with, and the text of a stop by a driver object that
  // started no operation.
  static constexpr const char* kOperationUnknown = "OPERATION_UNKNOWN";
  static constexpr const char* kOperationOwnerRequired = "OPERATION_OWNER_REQUIRED";
  static constexpr const char* kNoOperationOfThisHandler = "No original Windows operation belongs to this handler";
  static constexpr time::Duration kFirstMissingLapse = std::chrono::seconds(20);

  // What a native start takes from the Draxo client's other parts. Each empty member has
  // this build's behaviour: no start options (the runner starts without "features"), the
  // envelope handed on as it is, and the standard results of a runner error or refusal
  // (nativeStartFailureOf, nativeRefusalOf).
  struct NativeStartParts {
    // The start options' entries ("features", and "force_draxo1" when protocol 1 is forced)
    // for the service and the payload's device id.
    std::function<toolkit::async::Future<toolkit::channels::EncodableMap>(std::string serviceId,
                                                                          std::string deviceId)>
        prepareStartOptions;
    // The envelope without its lease ticket.
    std::function<std::string(const std::string& envelope)> stripLeaseTicket;
    // The result of a start the runner answered with an error (and the time since the start
    // began) or with false.
    std::function<ConnectResult(const toolkit::channels::ChannelError&, time::Duration)> nativeStartFailure;
    std::function<ConnectResult(time::Duration)> nativeRefusal;
  };

  struct Config {
    toolkit::channels::BinaryMessenger* messenger = nullptr;
    const time::Clock* clock = nullptr;
    // Where large envelopes are verified and parsed, away from the event loop; none: on it.
    std::shared_ptr<toolkit::async::WorkerPool> workers;
    // Where operation ids come from; null: the OS source.
    crypto::RandomSource* random = nullptr;
    NativeStartParts native;
  };
  // Sets the collaborators and starts from a new run's state (no mark, no saved-routing
  // requirement).
  static void configure(Config config);
  static std::shared_ptr<toolkit::async::WorkerPool> configuredWorkers();

  // Never fails; false without a configured messenger.
  static toolkit::async::Future<bool> nativeAvailable();
  // True while the mark is set; a mark past its lapse is cleared here (its count stays).
  static bool nativeMissing();
  // Sets the mark: for 20 s the first time since the engine last answered well, for good
  // after that; a mark that holds is left as it is.
  static void _latchNativeMissing();
  // Clears the mark and its count (the engine answered well).
  static void _clearNativeMissing();

  // "adapterState" on the channel; any failure is unknown.
  static toolkit::async::Future<TunnelAdapterState> tunnelAdapterState();
  // "routeCheck" on the channel: whether the best route leaves through the tunnel adapter,
  // none when the runner does not know (no running tunnel) or on any failure.
  static toolkit::async::Future<std::optional<bool>> routesCaptured();

  // A "Date" header and its "Age" header: a fresh answer's HTTP date becomes the latest
  // observation of the server's clock (for checking profile times). An empty date, an age
  // that is a whole number of 1 or more (a cached answer) and a date that does not parse
  // are ignored.
  static void observeHttpDateHeader(const std::string& date, const std::optional<std::string>& age);
  struct ServerClockObservation {
    time::WallTime serverTime;
    time::MonoTime observedAt;  // on the configured clock
  };
  // Records an observation of the server's clock.
  static void observeServerClock(time::WallTime serverTime);
  static std::optional<ServerClockObservation> lastServerClockObservation();
  // Now on the server's clock as the latest observation shows it (moved on by the configured
  // clock since), else the configured clock's wall time: what profile times are read against.
  static time::WallTime profileClockNow();
  // The configured clock's wall time.
  static time::WallTime appWallNow();

  // Verifies a signed profile envelope against the built-in trust roots and answers its
  // payload object; fails with DraxoEnvelopeException carrying one of the kEnvelope* texts
  // (see draxo_envelope_check.h). The payload's "issued_at" becomes an observation of the
  // server's clock. An envelope text longer than kEnvelopeOnLoopChars is checked on the
  // configured workers.
  static constexpr std::size_t kEnvelopeOnLoopChars = 65536;
  static toolkit::async::Future<json::Json> verifyEnvelope(std::string envelopeText);

  // The shape of a signed profile envelope: at most 16777216 characters of a JSON object
  // whose "schema_version" is 1, whose "key_id" and "payload" are texts and whose "signature"
  // is standard base64 of 64 bytes. No signature is verified. Never throws.
  static bool hasEnvelope(std::optional<std::string_view> text);
  // Whether a verified payload belongs to the service (draxoProfileMatchesService).
  static bool profileMatchesService(const json::Json& payload, const std::string& serviceId);
  // Whether the envelope carries the routing the current account owner saved for the
  // service; true when nothing is required. Never fails.
  static toolkit::async::Future<bool> routingSatisfiesSave(std::string serviceId, std::string envelopeText,
                                                           json::Json payload);
  // Requires profiles of the service to carry routing of at least `revision` (none: no
  // routing) for the current account owner, until the returned release runs.
  static std::function<void()> requireSavedRouting(const std::string& serviceId,
                                                   std::optional<std::int64_t> revision);
  // An enrolment descriptor: at most 4096 characters of a JSON object whose "protocol" is
  // "korvel-draxo", whose "profile_schema_version" is 1 and whose "enrollment_required" is
  // true. Never throws.
  static bool isEnrollmentDescriptor(std::optional<std::string_view> text);


  // ---- policy recovery

  // The native generation: grows when a Draxo connect begins a new native operation and when
  // a running operation is retired without a policy-recovery admission.
  static int operationEpoch();
  static void _raiseOperationEpoch();
  // The service's enrolment key (service id, token owner and the profile cache's revision
  // of the service); none while this build keeps no enrolment.
  static std::optional<std::string> _enrollmentKey(const std::string& serviceId);
  // Never none: who owns the running tunnel of the service now (the scope defaults to a
  // freshly captured one).
  static DraxoPolicyRecoveryCapturePtr capturePolicyRecovery(const std::string& serviceId,
                                                             std::function<bool()> ownershipTest,
                                                             std::optional<AccountRequestScope> accountScope = std::nullopt);
  // A permit to restart under a new owner while the capture's observation is current and
  // its state allows it; none otherwise.
  static toolkit::async::Future<std::optional<DraxoPolicyRecoveryRestartPermit>> prepareExplicitPolicyRecoveryRestart(
      DraxoPolicyRecoveryCapturePtr capture);
  // The policy recovery as the engine knows it for the capture, at once (see the state).
  static DraxoPolicyRecoveryObservationPtr readPolicyRecovery(DraxoPolicyRecoveryCapturePtr capture);

  // ---- renewal of a running tunnel

  // Who the running tunnel of a service belongs to, as the renewal keeps it.
  struct RenewalOwner {
    OwnedDraxoStop stop;
    std::function<bool()> isCurrent;
    OwnedDraxoRestart restart;
  };
  // Takes over the renewal of the running tunnel of the service: false unless the id is not
  // empty, no Draxo connect is in progress, the engine reads connected or connecting, the
  // test holds, the policy recovery allows automatic repair and the account did not change
  // during the read. Then the stop, the test and the restart become the tunnel's owner; the
  // answer is true when no renewal of the service was running yet.
  static toolkit::async::Future<bool> resumeRenewal(std::string serviceId, OwnedDraxoStop ownedStop,
                                                    std::function<bool()> isCurrent, OwnedDraxoRestart ownedRestart);
  // The renewal owner of the service while its test holds; none otherwise.
  static const RenewalOwner* renewalOf(const std::string& serviceId);
  // How many Draxo connects are running now.
  static int connectsInProgress();
  // Forgets every renewal owner (configure does, for a new run), or the one of a service.
  static void _forgetRenewals();
  static void _forgetRenewal(const std::string& serviceId);

  // ---- the native start

  // The running start, as renewal and policy recovery read it.
  struct WindowsOperationRecord {
    AccountRequestScope scope;
    int generation = 0;
    DraxoWindowsNativeOperation::Ptr operation;
    std::string serviceId;
  };
  static const std::optional<WindowsOperationRecord>& _windowsOperationRecord();

  // One start: the account scope and generation of the attempt, the owner's test, the
  // verified envelope and its payload, the device key, and the named options.
  struct NativeStart {
    AccountRequestScope scope;
    std::function<bool()> ownerTest;
    std::string envelope;
    bool fromCache = false;
    int generation = 0;
    std::function<void()> onNativeIssued;
    json::Json payload = json::Json::object();
    // Taken over by the start: its seed is wiped once the request is handed to the channel,
    // and on every way out before that. A caller that starts again with the same key hands
    // each start its own copy (DraxoIdentity::fromSeed).
    DraxoIdentity identity;
    DraxoPolicyRecoveryObservationPtr policyAuthority;
    DraxoPolicyRecoveryCapturePtr policyCapture;
    bool recordStage = true;
    std::function<bool()> stillWanted;
    // The operation to start under; none: a new one with the base test and onPhysicalStart.
    DraxoWindowsNativeOperation::Ptr windowsOperation;
  };
  // Result texts of a start.
  static constexpr const char* kSavedRoutingNotApplied = "DRAXO saved routing not applied";
  static constexpr const char* kSupersededByNewer = "DRAXO start superseded by a newer attempt";
  static constexpr const char* kCutBeforeBridge = "DRAXO start cut before the bridge";
  static constexpr const char* kRecoveryChangedBeforeDispatch = "DRAXO native recovery changed before restart dispatch";
  // Hands the envelope to the runner's "connect" as one owned operation: none when the
  // tunnel is up, else the result. Fails with the publish callback's failure, a request
  // that could not be sent, or a channel error of an operation cancelled before dispatch.
  // The driver must outlive the start.
  toolkit::async::Future<std::optional<ConnectResult>> _startNative(NativeStart start);

  // Ends the running session after the runner confirmed the stop of `operation`; see the
  // implementation for what an accepted restart keeps.
  static void _retireWindowsOperation(const DraxoWindowsNativeOperation::Ptr& operation,
                                      DraxoPolicyRecoveryRestartAdmissionPtr admission);
  // The stop of an operation made for a policy-recovery restart: a confirmed stop retires
  // with the admission.
  static toolkit::async::Future<bool> _stopForRestart(const DraxoWindowsNativeOperation::Ptr& operation,
                                                      DraxoPolicyRecoveryRestartAdmissionPtr admission);

  // The results of a runner error and of a false answer when no other part supplies them:
  // DraxoStartFailure's, with the estimated clock skew.
  static ConnectResult nativeStartFailureOf(const toolkit::channels::ChannelError& error, time::Duration elapsed);
  static ConnectResult nativeRefusalOf(time::Duration elapsed);

  // ---- warm profiles and entry candidates

  // A warm or canary profile a connect may start from: the envelope and whether it came
  // from the warm cache (true) or was enrolled for the connect (false).
  struct CanaryEnvelope {
    std::string envelope;
    bool hit = false;
  };
  // The profile a connect starts from when it may use a warm or canary one; none when it
  // must enrol (or pre-enrolled profiles apply). Fails with "DRAXO connect ownership
  // changed" when the attempt stops being current, and with the enrolment's errors.
  static toolkit::async::Future<std::optional<CanaryEnvelope>> _canaryEnvelope(std::string serviceId, std::string keyId,
                                                                              AccountRequestScope scope,
                                                                              bool allowCorporateKeyRotation,
                                                                              std::function<bool()> isCurrent);
  // Checks in the background whether a fresher profile than the one started is due.
  static toolkit::async::Future<void> _probeCanary(std::string serviceId, std::string envelope, std::string keyId);
  // The entry-candidate envelopes of the service with `primary` first; never empty.
  static toolkit::async::Future<std::vector<std::string>> rankEntryCandidateEnvelopes(
      std::optional<std::string> serviceId, std::string primary);
  // Prepares the start options from the kept copy of the service's profile while the
  // enrolment exchange runs; true when they were prepared. Never fails.
  static toolkit::async::Future<bool> _prefetchCanaryDuringConnect(std::string serviceId, std::string keyId,
                                                                   std::function<bool()> isCurrent);
  // The entry candidates of an enrolment reply ("entry_candidates"): stored or cleared for
  // the service (DraxoEntryCandidates::record). Never fails.
  static void recordEntryCandidates(const std::string& serviceId, const json::Json& value);
  static std::vector<std::string> entryCandidatesFor(const std::optional<std::string>& serviceId);
  // The entry endpoint of an envelope's payload; none on any problem. The endpoint type is
  // korvel::app::DraxoEntryEndpoint of app/services/draxo/entry/draxo_entry_candidates.h.
  static std::optional<struct DraxoEntryEndpoint> _extractEnvelopeEndpoint(const std::string& envelope);

  // ---- the running session (renewal, revision checks, policy recovery)

  // Starts the renewal timers of the session that has just started.
  static void _scheduleRenewal();
  // Keeps the started profile as the running one of the service.
  static void _rememberRunning(std::string serviceId, std::string envelope, json::Json payload);
  // Whether a revision check is due right after a start of the service.
  static bool _revisionAfterStartDue(const std::string& serviceId);
  // Compares the running profile's revision with the backend's; not awaited by a connect.
  static toolkit::async::Future<void> _checkRevision(std::string serviceId);
  // Invalidates the renewal gate: a renewal in flight no longer publishes.
  static void _invalidateRenewalGate();
  // Cancels the renewal, stuck and revision timers.
  static void _cancelSessionTimers();
  // Clears the policy-recovery observation at the start of a connect.
  static void _clearPolicyRecovery();
  // Consumes a restart permit for the service: false when it no longer applies.
  static bool _consumeRestartPermit(const DraxoPolicyRecoveryRestartPermit& permit, const std::string& serviceId);

  // The session a successful start leaves running: who owns it (the controller's owned stop,
  // for the account revision, generation and token owner it was made for), the controller's
  // test that the session is still its own and its restart continuation. A connect installs
  // it after its start (with `_holdRunningSession`, then `_scheduleRenewal`) and releases it
  // when it begins (`_releaseRunningSession`); the retire of the operation ends it with its
  // timers and gate (`_endRunningSession`).
  struct OwnedSession {
    int accountRevision = 0;
    OwnedDraxoStop stop;
    int generation = 0;
    std::string owner;
    std::string serviceId;
  };
  using OwnedSessionPtr = std::shared_ptr<const OwnedSession>;
  static void _holdRunningSession(std::string serviceId, std::function<bool()> ownerCurrent,
                                  OwnedDraxoRestart ownerRestart, std::optional<OwnedSession> owned);
  static void _releaseRunningSession();
  static void _endRunningSession();
  static const OwnedSessionPtr& _ownedSession();
  static const std::function<bool()>& _sessionOwnerCurrent();
  static const OwnedDraxoRestart& _ownerRestart();
  // The single-flight gate of renewals, process-wide.
  static class DraxoRenewalGate& _renewalGate();
  // The service of the running session, while one runs.
  static const std::optional<std::string>& _sessionService();
  // Whether each timer runs (for the controller's views and tests).
  static bool _renewalTimerActive();
  static bool _revisionTimerActive();
  static bool _stuckTimerActive();

  // Renews the running tunnel's profile in place (or restarts it when the renewed profile
  // is bound to a replaced device key): true when the runner took the renewed profile or
  // the tunnel was restarted; false when it did not apply. Fails with
  // "DRAXO renewal requires an owned session" and the other errors of its steps.
  static toolkit::async::Future<bool> _renewCurrent(std::string serviceId, bool reconnect = false,
                                                    DraxoPolicyRecoveryCapturePtr originalCapture = nullptr);
  // A capture of the owned session of the service (see capturePolicyRecovery).
  static DraxoPolicyRecoveryCapturePtr _captureOwnedPolicy(const std::string& serviceId);
  // The revision check with the capture a timer tick took.
  static toolkit::async::Future<void> _checkRevisionUnder(std::string serviceId,
                                                          DraxoPolicyRecoveryCapturePtr originalCapture);
  // The renewal with reconnect when the service's node changed; false (logged) on any error.
  static toolkit::async::Future<bool> switchNodeInPlace(std::string serviceId);
  // The observation after a refused or failed repair; published when it no longer allows
  // repair.
  static DraxoPolicyRecoveryObservationPtr _freshPolicyAfterRefusal(DraxoPolicyRecoveryCapturePtr capture);
  // Drops the service's cached profiles while the capture is current and `allowed` holds; a
  // capture survives its own invalidation.
  static toolkit::async::Future<void> _invalidateOwnedPolicyCache(DraxoPolicyRecoveryCapturePtr capture,
                                                                  std::function<bool()> allowed);
  // The controller's reconnect of a service whose changed profile could not be renewed in
  // place (its server-family watch); unset: nobody reconnects.
  static std::function<void(const std::string& serviceId)>& serverFamilyWatch();
  // An admission for a restart of the running owned operation through the controller: none
  // unless the observation allows automatic repair and the running operation is owned, was
  // started, has no stop requested and belongs to the capture's service and generation
  // under a current account scope.
  static DraxoPolicyRecoveryRestartAdmissionPtr _captureOwnedPolicyRestart(
      const DraxoPolicyRecoveryObservationPtr& observation);
  // What a hot apply of a company policy change did: whether the running tunnel took it in
  // place, and the reading it ended with. The controller reconnects in full only when the
  // change was not applied and that reading still allows automatic repair.
  struct PolicyApplyOutcome {
    bool applied = false;
    DraxoPolicyRecoveryObservationPtr observation;
    bool allowsFallback() const { return !applied && observation && observation->allowsAutomaticRepair(); }
  };
  // Applies a change of the running service's policy in place (a renewal with reconnect);
  // never fails: an error gives an `unknown` reading, published, that allows no fallback.
  static toolkit::async::Future<PolicyApplyOutcome> applyServerChangeScoped(DraxoPolicyRecoveryCapturePtr capture);
  // Binds the capture to an owned session: it is current only while that session is the
  // running one (a key-rotation restart binds the session it made).
  static void _bindOwnedSession(const DraxoPolicyRecoveryCapturePtr& capture, OwnedSessionPtr owned);
  // The last published observation; none after a clear.
  static const DraxoPolicyRecoveryObservationPtr& policyRecovery();
  // The renew arguments' "renew" timeout when no owned operation carries the call.
  static constexpr time::Duration kDirectRenewTimeout = std::chrono::seconds(8);
  static constexpr const char* kRenewalNeedsOwnedSession = "DRAXO renewal requires an owned session";
  static constexpr const char* kRunningIdentityUnavailable = "DRAXO running identity unavailable";
  static constexpr const char* kRenewalSuperseded = "DRAXO renewal superseded";
  static constexpr const char* kAuthorizationUnconfirmed = "Native authorization unconfirmed";

  // ---- the connect and the cached start

  // Result texts of a connect.
  static constexpr const char* kSplitTunnelUnsupported = "DRAXO split tunnel unsupported";
  static constexpr const char* kRuntimeUnavailable = "DRAXO_NATIVE_UNAVAILABLE: DRAXO native runtime unavailable";
  static constexpr const char* kDeviceKeyUnavailable = "DRAXO_DEVICE_KEY_UNAVAILABLE: DRAXO local device key unavailable: ";
  static constexpr const char* kCorporateNeedsOwnedStop = "Corporate tunnel requires an owned revocation handler";
  static constexpr const char* kServiceContextRequired = "DRAXO service context required";
  static constexpr const char* kProfileOfAnotherKey = "DRAXO profile belongs to another local key";
  static constexpr const char* kRuntimeMissing = "DRAXO native runtime missing";
  // The detail of a rejected profile: the clock-skew text for an expiry rejection while the
  // estimated skew is significant, two messages unchanged, else the generic rejection.
  static std::string profileRejectionDetail(const std::string& message);
  // The estimated skew (the local clock minus the server's), none before any server time.
  static std::optional<time::Duration> estimatedClockSkew();
  // Whether a failed start looks like a refused profile (the cached start's profile class).
  static bool staleProfileFailure(const ConnectResult& result);
  // Whether a failed start is worth trying on the next entry candidate.
  static bool _isEntryCandidateFallbackFailure(const ConnectResult& result);
  // The machine's network as a text for the cached start: empty without a network, none
  // when it cannot be read (bounded by 1 s). Replaceable for tests; never empty.
  static std::function<toolkit::async::Future<std::optional<std::string>>()>& networkFingerprint();

 private:
  struct ChosenStart;
  toolkit::async::Task<ConnectResult> connectSteps(std::string config, std::vector<std::string> blockedApps);
  toolkit::async::Task<ConnectResult> connectBody(std::string config, bool permitConsumed,
                                                  std::shared_ptr<ChosenStart> chosen);
  // The start from a warm profile: native attempts within the cached start's budget; writes
  // its facts into attemptFacts. Answers the result (none: started) and the profile-suspect flag.
  toolkit::async::Task<std::pair<std::optional<ConnectResult>, bool>> _startCached(NativeStart first);
  // A native operation under the attempt's current test, publishing its stop to
  // onPhysicalStart; `owned` as the runner's capabilities said.
  DraxoWindowsNativeOperation::Ptr _newOperation(std::function<bool()> current, std::optional<bool> owned);
  static void _enterConnect();
  static void _leaveConnect();

 public:
  // ---- the driver

  // A new driver: no running tunnel, empty inputs and outputs.
  DraxoVPNProtocol() = default;

  VPNProtocolType type() const override { return VPNProtocolType::korvelDraxo; }
  toolkit::async::Future<ConnectResult> connect(std::string config, std::vector<std::string> blockedApps = {}) override;
  // Retires this object's notice start and stops the native operation it started (one
  // "disconnect" naming the id; see DraxoWindowsNativeOperation::stop). Fails with a
  // ChannelError "OPERATION_UNKNOWN" (kNoOperationOfThisHandler) when this object has no
  // native operation, without a runner call.
  toolkit::async::Future<bool> disconnect() override;
  // The same stop of the request: for a move (a Draxo start follows at once) it says so.
  toolkit::async::Future<bool> disconnect(PhysicalStopRequest request);
  // "status" on the channel: the engine's state whichever object asks; any other answer and
  // any failure are unknown.
  toolkit::async::Future<ConnectionStatus> status() override;
  // The engine's last error (from its quality report), empty when it names none or cannot
  // be read. Never fails.
  static toolkit::async::Future<std::string> engineLastError();
  // The backend bases a start or renewal hands the runner ("api_bases"): the current base
  // first, then the candidates, each once.
  static toolkit::channels::EncodableList apiBasesArgument();
  // Whether this object sent the start of a native operation (its stop can name it).
  bool startedNativeOperation() const { return windowsOperation && windowsOperation->connectSent(); }

  // Start inputs, set by the controller before `connect`: the service the tunnel belongs to
  // (also set when a running tunnel is adopted at launch), the attempt's currency test, the
  // callback for the native start being issued, and the callback that receives the
  // physical stop once the physical start is issued.
  std::optional<std::string> serviceId;
  std::function<bool()> isCurrent;
  std::function<void()> onNativeIssued;
  std::function<void(PhysicalStop)> onPhysicalStart;
  // For a company service: the organisation, the analytics owner and the account revision
  // the connect was made for.
  // The stop and the restart the controller owns for this tunnel, a policy-recovery permit
  // the next connect consumes, and the two user-initiated inputs (rotating a company device
  // key during enrolment; asking for a canary profile).
  OwnedDraxoStop ownedStop;
  OwnedDraxoRestart ownedRestart;
  std::optional<DraxoPolicyRecoveryRestartPermit> restartPermit;
  bool userInitiatedEnrollment = false;
  bool userInitiatedCanary = false;
  // Per-program routes sent with the native connect: program key to "direct" or a service id.
  std::map<std::string, std::string> appRouteExits;
  std::optional<std::string> corporateOrganizationId;
  std::optional<std::string> analyticsOwner;
  std::optional<int> accountRevision;

  // Applications the connect excludes from the tunnel (counted for the split summary with
  // the application routes).
  std::vector<std::string> excludedApps;

  // The native state of this object: the operation of its latest start, that start's notice
  // start, and after a started tunnel the pending split summary.
  DraxoWindowsNativeOperation::Ptr windowsOperation;
  BlockedOsStartPtr blockedStart;
  std::optional<toolkit::async::Future<DraxoSplitSummary>> splitSummary;

  // Outputs the controller reads after a start: the node's device id learnt during the
  // start, the attempt facts (the start's stage facts, an object of texts to values, e.g.
  // "native_ms") and, after a success, the connected-quality facts.
  std::optional<std::string> nodeDeviceId;
  json::Json attemptFacts = json::Json::object();
  std::optional<toolkit::async::Future<json::Json>> connectedQuality;

  // Enrols the device for the service before a switch takes the tunnel down, so that the new
  // connect needs no enrolment call inside the hold; true when enrolled. A failure writes
  // "DRAXO pre-enroll deferred to the connect: " and the reason and answers false.
  static toolkit::async::Future<bool> preEnroll(std::string serviceId);
  // The enrolment of preEnroll with a replaced key, bounded by 4 s, for a recovery switch; a
  // failure writes "DRAXO recovery pre-enroll failed: " and the reason and answers false.
  static toolkit::async::Future<bool> preEnrollReplacing(std::string serviceId);

  // Nothing is owed on this platform: completes at once.
  static toolkit::async::Future<void> settleAlwaysOnForgetDebt(std::optional<std::string> tokenOwner) {
    (void)tokenOwner;
    return toolkit::async::makeReadyFuture();
  }

  // The collaborators configure set.
  static const Config& configuration();

 private:
  toolkit::async::Task<std::optional<ConnectResult>> startNativeSteps(NativeStart start);
  static void _recordWindowsOperation(WindowsOperationRecord record);
};

}  // namespace korvel::app
