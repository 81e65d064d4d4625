// The service connect: the one road from an account's service to a running driver.
//
// A connect of the service whose tunnel already runs with the same kind answers true and
// starts nothing. Otherwise an attempt takes the next intent revision, then walks its steps:
// a fresh free-tier pair for a free service, the capture of who owns a running Draxo tunnel
// (for a user's connect), the company policy and its activity notice for a company service
// on Draxo, the kind, the download of a summary service's configuration, the service's DNS
// servers, the configuration text, the driver with its Draxo start inputs (owned stop and
// restart, the policy-recovery permit, the application route exits), the serialised native
// start and the settling of the controller's state with the watches that follow a success.
// A connect is pending (MyVPN::pendingConnect) from its call to its answer. When the start's
// turn comes while another tunnel runs, that tunnel is stopped first (the tunnel moves); a
// failed start puts the controller's driver and selected kind back as they were. After every
// wait it tests that it is still current; a stale attempt ends quietly with false and leaves
// the results to the newer intent; a connect back to the service that runs, made while a
// connect to another service is on its way, is such a newer intent too. The newest attempt
// never gives up for the leftovers of an older one it superseded: when such work (a stop
// already sent for the older one's move) changes the running tunnel under it, it takes its
// policy-recovery capture again and goes on to its own start. While a tunnel moves
// outside any switch hold, the app's own requests wait at an app gate until the new start has
// answered, so that none of them rides the tunnel that is going away (the move's own work
// passes it). Every way out (answers, early answers and errors alike) first gives an
// untouched earlier tunnel its company-policy watch and its Draxo renewal back.
//
// A success tells the server-family and server-node watches (watches/). The store's rating
// prompt is told of every settled connect; this platform has no store, so it records nothing.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "app/services/business/business_request.h"
#include "app/services/business/corporate_activity_consent.h"
#include "app/services/api/my_api.h"
#include "app/services/store/review/store_review.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/connection/watches/server_watches.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

// What the enrolment-first Draxo start is handed: the driver enrols and fetches its profile.
constexpr const char* kEnrollmentPlaceholder =
    R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";
constexpr const char* kNoticeNotAccepted = "Company activity notice was not accepted";
constexpr const char* kPolicyUnavailable = "Company access or routing policy is unavailable: ";
constexpr const char* kScopeMismatch = "Corporate policy scope mismatch";
constexpr const char* kDraxoConnectSuperseded = "DRAXO connect superseded";

ConnectResult superseded() { return ConnectResult{ConnectResultReason::superseded, std::nullopt}; }

// The text of an error for a user-facing detail.
std::string errorText(const std::exception_ptr& error) {
  std::string text = toolkit::async::messageOf(error);
  return text.empty() ? "unknown error" : text;
}

// A state error that only says a newer intent took over this connect.
bool isSupersededError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::async::StateError& e) {
    return e.message() == kDraxoConnectSuperseded ||
           e.message() == VPNConfigurationApplyAttempt::kNoLongerOwnsIntent;
  } catch (...) {
    return false;
  }
}

// One service connect, shared with its start step, its driver's callbacks and its clean-up.
struct Attempt {
  ActiveServicePtr service;
  std::string serviceId;
  // The kind asked for; a company policy may force Draxo in its place.
  std::optional<VPNProtocolType> protocol;
  // The kind as the caller asked, for a connect made again with the same arguments.
  std::optional<VPNProtocolType> askedProtocol;
  // The kind of the early-failure record, fixed once the attempt holds its revision.
  VPNProtocolType earlyKind = VPNProtocolType::korvelDraxo;
  std::optional<std::string> draxoMode;
  bool userInitiated = false;
  bool freeAllocationPrepared = false;
  VPNProtocolType kind = VPNProtocolType::korvelDraxo;
  AccountRequestScope scope;
  bool signedIn = false;
  std::optional<std::string> analyticsOwner;
  // The analytics owner a company tunnel's reports are bound to, read again before its
  // policy is asked.
  std::optional<std::string> companyAnalyticsOwner;
  VPNConfigurationApplyAttemptPtr apply;
  int revision = 0;
  int accountRevision = 0;
  // connectionRevision when the attempt began.
  int connectionRevision = 0;
  // The tunnel that ran when the attempt began, the kind selected then, and the receipt of
  // its Draxo operation, taken before the attempt's revision moved on.
  std::optional<std::string> previousServiceId;
  VpnDriver previousDriver;
  int previousEpoch = 0;
  VPNProtocolType previousSelected = VPNProtocolType::korvelDraxo;
  PhysicalStop previousPhysicalStop;
  // The driver of a tunnel whose engine could not tell whether it still runs when the start's
  // turn came (none when it could).
  VpnDriver maybeRunning;
  // What the policy-recovery capture was taken of: the Draxo operation epoch, the running
  // service and the active driver (the earlier tunnel's, unless the capture was taken again).
  int captureEpoch = 0;
  std::optional<std::string> captureServiceId;
  VpnDriver captureDriver;
  // The app gate that holds the app's own requests while this attempt moves a running tunnel.
  std::optional<int> moveGate;
  // The pending-connect mark of this attempt.
  std::uint64_t pendingToken = 0;
  DraxoPolicyRecoveryCapturePtr capture;
  int policyVersion = 0;
  bool corporateDraxo = false;
  std::string config;
  VpnDriver driver;
  bool startBegan = false;
  // The start step made the attempt's driver the active one.
  bool driverActive = false;
  bool nativeIssued = false;
  PhysicalStop capturedPhysicalStop;

  bool isCurrent() const {
    return MyVPN::state().intentRevision == revision && accountRevisionNow() == accountRevision &&
           MyVPN::_credentialsCurrent(scope, signedIn) && (!apply || apply->isCurrent());
  }
  // The tunnel is still the one that ran when the attempt began.
  bool tunnelUntouched() const {
    return MyVPN::state().activeServiceId == previousServiceId && MyVPN::state().activeProtocol == previousDriver &&
           DraxoVPNProtocol::operationEpoch() == previousEpoch;
  }
  EarlyConnectFailure early() const {
    return EarlyConnectFailure{.scope = scope,
                               .serviceId = serviceId,
                               .kind = earlyKind,
                               .accountRevision = accountRevision,
                               .userInitiated = userInitiated};
  }
};
using AttemptPtr = std::shared_ptr<Attempt>;

bool needsFreeAllocation(const Attempt& a) {
  const ActiveService& s = *a.service;
  return s.isFree() && !a.freeAllocationPrepared &&
         (a.userInitiated || s.id() == "free:saved" || s.enrollmentRequired() || MyVPN::isFreeServiceLeaseExpired(s));
}

// A fresh free pair; none when the attempt ended (its failure then recorded while current).
Task<ActiveServicePtr> allocateFree(AttemptPtr a) {
  FreeAllocationResult got;
  bool raised = false;
  try {
    const Future<FreeAllocationResult> allocation =
        FreeVpnConnection::allocateSavedDetailed([a] { return a->isCurrent(); });
    got = co_await allocation;
  } catch (...) {
    raised = true;
  }
  if (raised) {
    if (a->isCurrent()) {
      MyVPN::_recordEarlyConnectFailure(ConnectResult{ConnectResultReason::invalidConfig, MyVPN::kFreeNotRenewed},
                                        a->early());
    }
    co_return nullptr;
  }
  if (!a->isCurrent() || !got.service) {
    if (a->isCurrent()) {
      const std::string reason = got.error ? got.error->reason : std::string("free_unavailable");
      MyVPN::_recordEarlyConnectFailure(ConnectResult{ConnectResultReason::invalidConfig, "free_error:" + reason},
                                        a->early());
    }
    co_return nullptr;
  }
  co_return got.service;
}

enum class PolicyOutcome { proceed, forceDraxo, stop };

// The company policy of a company connect on Draxo, and its activity notice.
Task<PolicyOutcome> checkCompanyPolicy(AttemptPtr a) {
  std::exception_ptr error;
  try {
    const Future<json::Json> request = businessRequest("/me/services/" + a->serviceId + "/policy").future();
    json::Json policy = co_await request;
    if (!a->isCurrent()) co_return PolicyOutcome::stop;
    const auto version = policy.find("version");
    a->policyVersion = version != policy.end() && version->is_number_integer() ? version->get<int>() : 0;
    const auto organization = policy.find("organization_id");
    const auto config = policy.find("config");
    const bool sameOrganization = organization != policy.end() && organization->is_string() &&
                                  a->service->corporateOrganizationId() == organization->get<std::string>();
    bool sameEntry = false;
    if (config != policy.end() && config->is_object()) {
      const auto entry = config->find("entry_service_id");
      sameEntry = entry != config->end() && entry->is_string() && entry->get<std::string>() == a->serviceId;
    }
    if (!sameOrganization || !sameEntry) throw toolkit::async::StateError(kScopeMismatch);
    const Future<bool> notice = CorporateActivityConsent::ensure(a->service, std::move(policy), a->accountRevision);
    const bool accepted = co_await notice;
    if (!a->isCurrent()) co_return PolicyOutcome::stop;
    if (accepted) co_return PolicyOutcome::forceDraxo;
    MyVPN::state().lastConnectResult = ConnectResult{ConnectResultReason::invalidConfig, kNoticeNotAccepted};
    co_return PolicyOutcome::stop;
  } catch (...) {
    error = std::current_exception();
  }
  if (a->isCurrent()) {
    MyVPN::state().lastConnectResult =
        ConnectResult{ConnectResultReason::invalidConfig, std::string(kPolicyUnavailable) + errorText(error)};
  }
  co_return PolicyOutcome::stop;
}

// The earlier tunnel is still what runs: its driver is the active one, and a start of this
// attempt could not simply replace it (the runner runs one tunnel at a time; only an outside
// tool's own driver takes its own leftover tunnel down before it starts again).
VpnDriver runningTunnelToMove(const Attempt& a) {
  const VpnDriver& running = MyVPN::state().activeProtocol;
  if (!running || running == a.driver) return nullptr;
  if (isDraxo(running) || isDraxo(a.driver) || running->type() != a.kind) return running;
  return nullptr;
}

bool liveStatus(ConnectionStatus status) {
  return status == ConnectionStatus::connected || status == ConnectionStatus::connecting;
}

// The active driver when the controller holds the service's tunnel up with the kind this
// connect would use (for Draxo, in the Draxo mode it was started with); none otherwise (its
// status still tells whether it runs).
VpnDriver driverRunning(const ActiveService& service, std::optional<VPNProtocolType> protocol,
                        const std::optional<std::string>& draxoMode) {
  const VpnDriver& running = MyVPN::state().activeProtocol;
  if (!running || MyVPN::state().activeServiceId != service.id() || MyVPN::state().splitTunnelActive) return nullptr;
  std::optional<VPNProtocolType> kind;
  if (service.splitTunneling()) {
    kind = VPNProtocolType::korvelDraxo;
  } else if (protocol) {
    kind = MyVPN::_resolveExactProtocol(service, *protocol);
  } else {
    kind = VPNProtocolFactory::resolvePreferredProtocol(service, MyVPN::state()._selectedProtocol);
  }
  if (kind != running->type()) return nullptr;
  if (*kind == VPNProtocolType::korvelDraxo && DraxoCanary::connectionModeFor(service.id()) != draxoMode) {
    return nullptr;
  }
  return running;
}

// After a failed start: what ran before runs on as far as the controller knows. The selected
// kind goes back to what it was; the earlier driver becomes the active one again when its
// engine could not tell whether its tunnel still runs (a tunnel that was moved was stopped
// first; a start that left an unconfirmed shutdown keeps its own driver for the next stop).
void keepWhatRuns(const Attempt& a) {
  if (!a.driverActive || MyVPN::state().activeProtocol != a.driver) return;
  if (MyVPN::state()._selectedProtocol == a.kind) MyVPN::state()._selectedProtocol = a.previousSelected;
  if (a.maybeRunning && !MyVPN::state().nativeStartStop._nativeStopUnconfirmed) {
    MyVPN::state().activeProtocol = a.maybeRunning;
    MyVPN::trace("connectService: the start failed; " + kindName(a.maybeRunning->type()) + " stays the active driver");
  }
}

void setUpDraxoOwnedStop(DraxoVPNProtocol& draxo, const AttemptPtr& a);

// Takes the policy-recovery capture: it stays current while the attempt is, the Draxo
// operation epoch and the running service are those it was taken of, and the active driver
// is the one the attempt last saw (that tunnel's, until the attempt's own took over).
void capturePolicyRecovery(const AttemptPtr& a) {
  const std::weak_ptr<Attempt> weak = a;
  a->capture = DraxoVPNProtocol::capturePolicyRecovery(
      a->serviceId,
      [weak] {
        const auto attempt = weak.lock();
        if (!attempt || !attempt->isCurrent()) return false;
        if (DraxoVPNProtocol::operationEpoch() != attempt->captureEpoch) return false;
        if (MyVPN::state().activeServiceId != attempt->captureServiceId) return false;
        return MyVPN::state().activeProtocol == (attempt->driverActive ? attempt->driver : attempt->captureDriver);
      },
      a->scope);
}

// A capture that went out of date while the attempt still holds the newest intent: the
// tunnel it was taken of changed through the work of an older connect this one superseded
// (a stop that connect had already sent to move the tunnel, or its start being taken down),
// which took no intent of its own. The attempt takes the capture again of what runs now and
// drops a restart permit of the old one, since the tunnel that permit names is gone. True
// when the attempt goes on; false when it is no longer current or the fresh capture is not
// current either (the account's native session moved on).
bool renewStaleCapture(const AttemptPtr& a) {
  if (!a->isCurrent()) return false;
  if (!a->capture || a->capture->isCurrent()) return true;
  MyVPN::trace("connectService: the running tunnel changed under the connect of " + a->serviceId +
               " without a newer intent; it captures the tunnel again and goes on");
  if (auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(a->driver)) draxo->restartPermit.reset();
  a->captureEpoch = DraxoVPNProtocol::operationEpoch();
  a->captureServiceId = MyVPN::state().activeServiceId;
  a->captureDriver = MyVPN::state().activeProtocol;
  capturePolicyRecovery(a);
  return a->capture->isCurrent();
}

void closeMoveGate(Attempt& a) {
  if (!a.moveGate) return;
  ReconnectHold::closeAppGate(*a.moveGate);
  a.moveGate.reset();
}

// Moves the tunnel: when another service's or kind's tunnel runs as the start's turn comes,
// it is stopped first, as a part of this connect's intent (the stop's revision becomes the
// attempt's). None when the start may go on; otherwise the attempt's answer.
Task<std::optional<ConnectResult>> moveRunningTunnel(AttemptPtr a) {
  const VpnDriver running = runningTunnelToMove(*a);
  if (!running) co_return std::nullopt;
  const Task<ConnectionStatus> reading = boundedStatus(running, false);
  const ConnectionStatus status = co_await reading;
  if (!a->isCurrent()) co_return superseded();
  if (status == ConnectionStatus::unknown) a->maybeRunning = running;
  if (!liveStatus(status) || MyVPN::state().activeProtocol != running) {
    closeMoveGate(*a);
    co_return std::nullopt;
  }

  MyVPN::trace("connectService: moving the tunnel of " + MyVPN::state().activeServiceId.value_or("-") + " (" +
               kindName(running->type()) + ") to " + a->serviceId + " (" + kindName(a->kind) + ")");
  PhysicalStop physical;
  if (running == a->previousDriver && a->previousPhysicalStop &&
      std::any_of(MyVPN::state().nativeStartStop._physicalReceipts.begin(),
                  MyVPN::state().nativeStartStop._physicalReceipts.end(),
                  [&](const auto& entry) { return entry.second.stop == a->previousPhysicalStop; })) {
    physical = a->previousPhysicalStop;
  }
  const int from = a->revision;
  // A Draxo tunnel moving to a Draxo start keeps its place in the runner until that start.
  const Future<bool> stopping = MyVPN::_beginDisconnect(
      DisconnectSource::switching,
      {.capturedHandler = running, .capturedPhysicalStop = physical, .nextKind = a->kind});
  const int to = MyVPN::state().intentRevision;
  if (a->apply) a->apply->_adoptOwnIntent(from, to);
  a->revision = to;
  MyVPN::_adoptPendingIntent(a->pendingToken, to);
  if (auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(a->driver)) setUpDraxoOwnedStop(*draxo, a);
  bool stopped = false;
  try {
    stopped = co_await stopping;
  } catch (...) {
    MyVPN::trace("connectService: the stop of the earlier tunnel failed: " +
                 toolkit::async::describe(std::current_exception()));
  }
  if (!a->isCurrent()) co_return superseded();
  if (!stopped) co_return ConnectResult{ConnectResultReason::unknown, MyVPN::kPreviousTunnelDidNotStop};
  co_return std::nullopt;
}

Task<ConnectResult> startStepBody(AttemptPtr a) {
  if (!renewStaleCapture(a)) co_return superseded();
  const Future<std::optional<ConnectResult>> moving = moveRunningTunnel(a).future();
  if (std::optional<ConnectResult> refused = co_await moving) co_return *refused;
  MyVPN::state().activeProtocol = a->driver;
  a->driverActive = true;
  if (a->apply && !a->apply->capturedStop) {
    a->apply->capturedStop = MyVPN::_captureConfigurationAttemptStop(a->apply, a->accountRevision, a->driver, a->revision,
                                                                     a->previousServiceId, a->serviceId);
  }
  MyVPN::state()._selectedProtocol = a->kind;
  MyVPN::state().splitTunnelActive = false;
  const time::MonoTime start = monoNow();
  const bool switchesDraxo = MyVPN::switchesDraxoService(a->kind, MyVPN::state().activeServiceId, a->serviceId);
  const VPNProtocolType kind = a->kind;
  // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
  const NullableTest current = [a]() -> std::optional<bool> { return a->isCurrent(); };
  const Future<bool> cleared = MyVPN::_mutatePreferences(current, [switchesDraxo, kind] {
    return switchesDraxo ? KillSwitchSettings::clearOnDemand() : MyVPN::_clearOnDemandElsewhere(kind);
  });
  co_await cleared;
  if (!a->isCurrent()) co_return superseded();
  MyVPN::trace("connectService: " + kindName(a->kind) + " for " + a->serviceId + ", on-demand cleared elsewhere in " +
               MyVPN::_ms(start));
  const Future<ConnectResult> started = MyVPN::_connectWithPortLadder({.scope = a->scope,
                                                                       .analyticsOwner = a->analyticsOwner,
                                                                       .config = a->config,
                                                                       .driver = a->driver,
                                                                       .isCurrent = [a] { return a->isCurrent(); },
                                                                       .markNativeIssued = [a] { a->nativeIssued = true; },
                                                                       .kind = a->kind,
                                                                       .serviceId = a->serviceId});
  co_return co_await started;
}

// The start step. A tunnel about to move, with no switch hold around this connect, opens an
// app gate first: the app's own requests wait until the new start has answered instead of
// going out over the tunnel that is stopped meanwhile; the step itself runs inside the gate.
Task<ConnectResult> startStep(AttemptPtr a) {
  a->startBegan = true;
  if (!runningTunnelToMove(*a) || ReconnectHold::currentToken() || ReconnectHold::anyGateLive()) {
    co_return co_await startStepBody(a);
  }
  const int gate = ReconnectHold::openAppGate();
  a->moveGate = gate;
  std::optional<ConnectResult> result;
  std::exception_ptr failure;
  try {
    const Future<ConnectResult> started = ReconnectHold::bypass([a] { return startStepBody(a).future(); }, gate);
    result = co_await started;
  } catch (...) {
    failure = std::current_exception();
  }
  closeMoveGate(*a);
  if (failure) std::rethrow_exception(failure);
  co_return *result;
}

// The controller's owned stop of the tunnel the driver starts, bound to the attempt's revision.
void setUpDraxoOwnedStop(DraxoVPNProtocol& draxo, const AttemptPtr& a) {
  const std::weak_ptr<Attempt> weak = a;
  const std::function<PhysicalStop()> readPhysicalStop = [weak]() -> PhysicalStop {
    const auto attempt = weak.lock();
    return attempt ? attempt->capturedPhysicalStop : nullptr;
  };
  draxo.ownedStop = MyVPN::_ownedDraxoStop(a->serviceId, a->driver, a->revision, a->accountRevision,
                                           a->signedIn ? std::optional<AccountRequestScope>(a->scope) : std::nullopt,
                                           readPhysicalStop, a->signedIn);
}

// The Draxo driver's start inputs. The attempt holds the driver, so the driver's callbacks
// hold the attempt weakly.
void setUpDraxo(DraxoVPNProtocol& draxo, const AttemptPtr& a) {
  const std::weak_ptr<Attempt> weak = a;
  draxo.serviceId = a->serviceId;
  draxo.isCurrent = [weak] {
    const auto attempt = weak.lock();
    return attempt && attempt->isCurrent();
  };
  draxo.onNativeIssued = [weak] {
    if (const auto attempt = weak.lock()) attempt->nativeIssued = true;
  };
  draxo.onPhysicalStart = [weak](PhysicalStop stop) {
    const auto attempt = weak.lock();
    if (!attempt) return;
    attempt->capturedPhysicalStop = stop;
    attempt->nativeIssued = true;
    MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
        attempt->driver, PhysicalReceipt{attempt->scope, attempt->revision, stop});
    if (attempt->apply) {
      attempt->apply->capturedStop =
          MyVPN::_captureConfigurationAttemptStop(attempt->apply, attempt->accountRevision, attempt->driver,
                                                  attempt->revision, attempt->previousServiceId, attempt->serviceId, stop);
    }
  };
  draxo.userInitiatedEnrollment = a->userInitiated;
  draxo.userInitiatedCanary = a->userInitiated;
  setUpDraxoOwnedStop(draxo, a);
  // The restart moves this connect's revision on by one, with its apply attempt when that
  // still holds the same revision; any other move means a newer intent took over.
  const std::function<void(int, int)> advance = [weak](int from, int to) {
    const auto attempt = weak.lock();
    if (!attempt || from != attempt->revision || to != from + 1) {
      throw toolkit::async::StateError(kDraxoConnectSuperseded);
    }
    if (attempt->apply && attempt->apply->intentRevision == from) attempt->apply->_adoptOwnIntent(from, to);
    attempt->revision = to;
  };
  const std::function<int()> revision = [weak] {
    const auto attempt = weak.lock();
    return attempt ? attempt->revision : -1;
  };
  const std::function<void()> onFinished = [weak] {
    const auto attempt = weak.lock();
    if (attempt && attempt->apply && attempt->apply->intentRevision == attempt->revision) {
      attempt->apply->inFlight = false;
    }
  };
  const std::function<void(PhysicalStop)> onPhysicalIssued = [weak](PhysicalStop stop) {
    const auto attempt = weak.lock();
    if (attempt && attempt->apply && attempt->apply->intentRevision == attempt->revision) {
      attempt->apply->capturedStop =
          MyVPN::_captureConfigurationAttemptStop(attempt->apply, attempt->accountRevision, attempt->driver,
                                                  attempt->revision, attempt->previousServiceId, attempt->serviceId, stop);
    }
  };
  draxo.ownedRestart = MyVPN::_ownedDraxoRestart(
      a->scope, advance, a->signedIn, [weak] {
        const auto attempt = weak.lock();
        return attempt && attempt->isCurrent();
      },
      a->driver, revision, a->serviceId, a->apply, onFinished, onPhysicalIssued);
  if (a->service->isCorporate()) {
    draxo.corporateOrganizationId = a->service->corporateOrganizationId();
    draxo.analyticsOwner = a->companyAnalyticsOwner;
    draxo.accountRevision = a->accountRevision;
  }
}

Task<bool> connectServiceTask(ActiveServicePtr service, std::optional<VPNProtocolType> protocol,
                              std::optional<std::string> draxoMode, bool userInitiated,
                              VPNConfigurationApplyAttemptPtr apply, bool freeAllocationPrepared);

// Steps 5 on of an attempt that holds its revision.
Task<bool> runAttempt(AttemptPtr a) {
  // A fresh free pair first, when the free service needs one.
  if (needsFreeAllocation(*a)) {
    const Future<ActiveServicePtr> allocation = allocateFree(a).future();
    ActiveServicePtr allocated = co_await allocation;
    if (!allocated) co_return false;
    a->service = std::move(allocated);
    a->serviceId = a->service->id();
    a->freeAllocationPrepared = true;
  }

  // Who owns the running Draxo tunnel now, for a restart under the new owner.
  if (a->userInitiated && a->scope.isCurrent()) capturePolicyRecovery(a);

  // The company policy of a company connect on Draxo.
  a->companyAnalyticsOwner = a->apply ? a->apply->analyticsOwner : MyAPI::trialAnalyticsOwner();
  a->corporateDraxo = MyVPN::corporateConnectUsesDraxo(*a->service, MyVPN::state()._selectedProtocol, a->protocol);
  if (a->corporateDraxo) {
    const Future<PolicyOutcome> policy = checkCompanyPolicy(a).future();
    const PolicyOutcome outcome = co_await policy;
    if (outcome == PolicyOutcome::stop) co_return false;
    if (outcome == PolicyOutcome::forceDraxo) a->protocol = VPNProtocolType::korvelDraxo;
  }

  DraxoCanary::setConnectionMode(a->serviceId, a->draxoMode);

  // The kind.
  std::optional<VPNProtocolType> kind;
  if (a->service->splitTunneling()) {
    kind = VPNProtocolType::korvelDraxo;
  } else if (!a->protocol) {
    kind = VPNProtocolFactory::resolvePreferredProtocol(*a->service, MyVPN::state()._selectedProtocol);
  } else {
    kind = MyVPN::_resolveExactProtocol(*a->service, *a->protocol);
  }
  if (!kind) co_return false;
  a->kind = *kind;

  // The configuration: the enrolment-first placeholder, or the download of a summary.
  bool placeholder = false;
  if (a->service->configurationSummary()) {
    const std::vector<VPNProtocolType> configured = VPNProtocolFactory::configuredProtocolsForService(*a->service);
    placeholder = a->kind == VPNProtocolType::korvelDraxo &&
                  std::find(configured.begin(), configured.end(), VPNProtocolType::korvelDraxo) != configured.end();
    if (!placeholder) {
      const Future<DataOrFailure<ActiveServicePtr>> loading =
          MyVPN::loadServiceConfiguration(a->service, a->kind, a->scope, [a] { return a->isCurrent(); });
      const DataOrFailure<ActiveServicePtr> loaded = co_await loading;
      if (!a->isCurrent()) {
        // Unless a newer operation already settled the state, whose result stays.
        if (MyVPN::connectionRevision().value() == a->connectionRevision) {
          MyVPN::state().lastConnectResult = superseded();
        }
        co_return false;
      }
      if (!loaded.isSuccess() || !loaded.data() || !*loaded.data()) {
        MyVPN::state().lastConnectResult =
            ConnectResult{ConnectResultReason::unknown, loaded.message().value_or(MyVPN::kDownloadUnavailable)};
        co_return false;
      }
      a->service = *loaded.data();
    }
  }

  VPNProtocolFactory::serviceDnsServers = VPNProtocolFactory::ipv4DnsServers(a->service->dnsServers());

  const std::optional<std::string> config =
      placeholder ? std::optional<std::string>(kEnrollmentPlaceholder)
                  : VPNProtocolFactory::getConfigForService(*a->service, a->kind);
  if (!config || config->empty()) {
    MyVPN::state().lastConnectResult =
        ConnectResult{ConnectResultReason::invalidConfig, MyVPN::kConfigurationUnavailable};
    co_return false;
  }
  a->config = *config;

  a->driver = VPNProtocolFactory::createByType(a->kind);
  if (!a->driver) co_return false;
  if (auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(a->driver)) {
    setUpDraxo(*draxo, a);
    if (a->capture) {
      const Future<std::optional<DraxoPolicyRecoveryRestartPermit>> permit =
          DraxoVPNProtocol::prepareExplicitPolicyRecoveryRestart(a->capture);
      draxo->restartPermit = co_await permit;
      if (!renewStaleCapture(a)) co_return false;
    }
    if (!a->service->isCorporate()) {
      const Future<std::map<std::string, std::string>> exits = MyVPN::appRouteExitsFor(a->service);
      draxo->appRouteExits = co_await exits;
      if (!a->isCurrent()) co_return false;
    }
  }

  // The serialised native start.
  MyVPN::state()._freshConnectServiceId.reset();
  const time::MonoTime started = monoNow();
  const Future<ConnectResult> run = MyVPN::_runNativeStart(
      a->driver, [a] { return a->isCurrent(); },
      [a] { return a->nativeIssued || (a->apply && a->apply->stopIssued); }, [a] { return startStep(a).future(); },
      [a] { return a->capturedPhysicalStop; });
  const ConnectResult result = co_await run;
  if (!a->isCurrent()) co_return false;

  // A free lease that ran out at the engine: a fresh pair, and the connect once more with it.
  if (!result.succeeded() && a->service->isFree() && !a->freeAllocationPrepared &&
      MyVPN::_isFreeLeaseEnrollmentExpired(result.detail, result.reason)) {
    FreeAllocationResult again;
    try {
      const Future<FreeAllocationResult> allocation =
          FreeVpnConnection::allocateSavedDetailed([a] { return a->isCurrent(); });
      again = co_await allocation;
    } catch (...) {
    }
    if (!a->isCurrent()) co_return false;
    if (again.service) {
      const Future<bool> retry =
          connectServiceTask(again.service, a->askedProtocol, a->draxoMode, a->userInitiated, a->apply, true).future();
      co_return co_await retry;
    }
  }

  // Settle.
  MyVPN::state().lastConnectResult = result;
  if (!result.succeeded() && result.reason != ConnectResultReason::superseded) keepWhatRuns(*a);
  if (!a->startBegan && !result.succeeded() && result.reason != ConnectResultReason::superseded) {
    MyVPN::_reportConnectAttempt({.scope = a->scope,
                                  .analyticsOwner = a->analyticsOwner,
                                  .port = 0,
                                  .driver = a->driver,
                                  .isCurrent = [a] { return a->isCurrent(); },
                                  .stillThisAttempt = [a] { return a->isCurrent(); },
                                  .kind = a->kind,
                                  .result = result,
                                  .serviceId = a->serviceId,
                                  .startedAt = wallNow()});
  }
  MyVPN::trace("connectService: " + kindName(a->kind) + " result=" + (result.succeeded() ? "started" : "FAILED") + " " +
               result.detail.value_or("") + " in " + MyVPN::_ms(started));
  if (result.succeeded()) MyVPN::state().activeServiceId = a->serviceId;
  if (result.reason != ConnectResultReason::superseded) {
    const std::string serviceId = a->serviceId;
    const std::function<bool()> stillCurrent = [a, serviceId] {
      return a->isCurrent() && MyVPN::state().activeServiceId == serviceId;
    };
    StoreReview::afterConnect(stillCurrent, result.succeeded()).ignore();
  }
  if (result.succeeded()) {
    if (!a->service->isCorporate() || a->corporateDraxo) {
      MyVPN::_watchCorporatePolicy(a->service, a->accountRevision, a->policyVersion, a->revision, a->driver).ignore();
    } else {
      MyVPN::_corporatePolicyWatch().cancel();
      MyVPN::state().companyPolicy._corporatePolicyTarget.reset();
    }
    MyVPN::state()._freshConnectServiceId = a->serviceId;
    noteServerWatchesConnected(*a->service);
    MyVPN::_rememberActive(a->serviceId, a->kind).ignore();
    if (ReconnectHold::ownerToken && ReconnectHold::orphaned && !a->apply) MyVPN::_releaseOrphanedHold().ignore();
    MyVPN::_confirmSeriesEnd().ignore();
    VpnDesiredState::remember(a->serviceId, a->kind, [a] { return a->isCurrent(); }).ignore();
    if (auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(a->driver); draxo && !draxo->appRouteExits.empty()) {
      MyVPN::_traceCoreAppRoutes(draxo->appRouteExits.size()).ignore();
    }
  }
  MyVPN::connectionRevision().raise();
  co_return result.succeeded();
}

// Gives an earlier tunnel that this attempt never touched its followers back: the company
// policy watch and the Draxo renewal. Never fails.
Task<> restoreEarlierTunnel(AttemptPtr a) {
  if (a->apply) a->apply->inFlight = false;
  if (a->startBegan || !a->isCurrent() || !a->previousServiceId || !a->tunnelUntouched()) co_return;
  std::optional<Future<bool>> watch;
  const std::optional<MyVPN::CorporatePolicyTarget>& target = MyVPN::state().companyPolicy._corporatePolicyTarget;
  if (target && target->accountRevision == a->accountRevision && target->service &&
      target->service->id() == *a->previousServiceId && a->previousDriver) {
    watch = MyVPN::_watchCorporatePolicy(target->service, a->accountRevision, target->policyVersion, a->revision,
                                         a->previousDriver, true);
  }
  if (!isDraxo(a->previousDriver)) {
    if (watch) watch->ignore();
    co_return;
  }
  try {
    if (watch) {
      const bool kept = co_await *watch;
      if (!kept) co_return;
    }
    if (!a->isCurrent() || !a->tunnelUntouched()) co_return;
    const Future<bool> resumed = MyVPN::resumeDraxoRenewal();
    (void)co_await resumed;
  } catch (...) {
  }
}

Task<bool> connectServiceTask(ActiveServicePtr service, std::optional<VPNProtocolType> protocol,
                              std::optional<std::string> draxoMode, bool userInitiated,
                              VPNConfigurationApplyAttemptPtr apply, bool freeAllocationPrepared) {
  auto a = std::make_shared<Attempt>(Attempt{.service = service,
                                             .serviceId = service->id(),
                                             .protocol = protocol,
                                             .askedProtocol = protocol,
                                             .draxoMode = std::move(draxoMode),
                                             .userInitiated = userInitiated,
                                             .freeAllocationPrepared = freeAllocationPrepared,
                                             .scope = apply ? apply->accountScope : captureScope(),
                                             .signedIn = apply ? apply->signedIn : signedInNow(),
                                             .analyticsOwner = apply ? apply->analyticsOwner : MyAPI::trialAnalyticsOwner(),
                                             .apply = apply});
  if (apply && !apply->isCurrent()) co_return false;
  // A connect to another service still on its way will move what runs now: this one must
  // supersede it rather than answer that its service already runs.
  const std::optional<PendingConnect> earlier = MyVPN::pendingConnect();
  const bool moveOnItsWay = earlier && earlier->serviceId != a->serviceId;
  // From here the connect is pending, until it answers whichever way.
  a->pendingToken = MyVPN::_beginPendingConnect(a->serviceId, protocol, MyVPN::state().intentRevision);
  const PendingConnectMark pending{a->pendingToken};

  // What already runs is not started again. Only a caller that applies a changed
  // configuration, or one with a freshly allocated free pair, means a new start.
  if (!apply && !freeAllocationPrepared && !moveOnItsWay) {
    if (const VpnDriver running = driverRunning(*service, protocol, a->draxoMode)) {
      const int seen = MyVPN::state().intentRevision;
      const Task<ConnectionStatus> reading = boundedStatus(running, false);
      const ConnectionStatus status = co_await reading;
      if (MyVPN::state().intentRevision != seen) {
        // Another intent came meanwhile. When it is a newer request's, this one gives way;
        // when this one is still the newest request (an older connect's move began while the
        // status was read), it goes on to start, which supersedes that move.
        const std::optional<PendingConnect>& newest = MyVPN::state().pending._pendingConnect;
        if (!newest || newest->token != a->pendingToken) co_return false;
      } else if (liveStatus(status) && MyVPN::state().activeProtocol == running &&
          MyVPN::state().activeServiceId == service->id()) {
        MyVPN::trace("connectService: " + service->id() + " already runs over " + kindName(running->type()) +
                     ", nothing started");
        DraxoCanary::setConnectionMode(a->serviceId, a->draxoMode);
        co_return true;
      }
    }
  }

  a->previousServiceId = MyVPN::state().activeServiceId;
  a->previousDriver = MyVPN::state().activeProtocol;
  a->previousEpoch = DraxoVPNProtocol::operationEpoch();
  a->captureEpoch = a->previousEpoch;
  a->captureServiceId = a->previousServiceId;
  a->captureDriver = a->previousDriver;
  a->previousSelected = MyVPN::state()._selectedProtocol;
  if (a->previousDriver) {
    a->previousPhysicalStop = MyVPN::_physicalStopFor(a->previousDriver, MyVPN::state().intentRevision, a->scope);
  }
  a->connectionRevision = MyVPN::connectionRevision().value();
  const int previous = MyVPN::state().intentRevision;
  a->revision = ++MyVPN::state().intentRevision;
  MyVPN::_adoptPendingIntent(a->pendingToken, a->revision);

  bool answer = false;
  std::exception_ptr error;
  try {
    if (apply) apply->_adoptOwnIntent(previous, a->revision);
    a->accountRevision = accountRevisionNow();
    a->earlyKind = protocol.value_or(MyVPN::state()._selectedProtocol);
    const Future<bool> run = runAttempt(a).future();
    answer = co_await run;
  } catch (...) {
    error = std::current_exception();
  }
  const Future<void> restored = restoreEarlierTunnel(a).future();
  co_await restored;
  if (error) {
    // A newer intent took this connect over: it ends as superseded, without a report, and
    // the newer attempt owns the screen.
    if (isSupersededError(error)) co_return false;
    std::rethrow_exception(error);
  }
  co_return answer;
}

}  // namespace

Future<bool> MyVPN::connectService(ActiveServicePtr service, std::optional<VPNProtocolType> protocol,
                                   std::optional<std::string> draxoMode, bool userInitiated,
                                   VPNConfigurationApplyAttemptPtr configurationApply, bool freeAllocationPrepared) {
  if (!service) return toolkit::async::makeReadyFuture(false);
  return connectServiceTask(std::move(service), protocol, std::move(draxoMode), userInitiated,
                            std::move(configurationApply), freeAllocationPrepared)
      .future();
}

}  // namespace korvel::app
