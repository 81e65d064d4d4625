// The renewal of a running Draxo tunnel's profile: a fresh signed envelope from the backend
// handed to the runner's "renew" without tearing the tunnel down, under the single-flight
// gate and the policy-recovery guards; a renewed profile bound to a replaced device key
// restarts the tunnel with that key instead. Also the take-over of the renewal when the app
// comes back to the foreground (resumeRenewal). Runs on the app's event loop; every wait is
// followed by the checks that make a late result harmless.

#include <memory>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/draxo/cache/draxo_lease_ticket.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/enroll/draxo_enrollment_errors.h"
#include "app/services/draxo/failure/draxo_failure_reason.h"
#include "app/services/draxo/native/windows_local_dns.h"
#include "app/services/draxo/renewal/draxo_renewal_gate.h"
#include "app/services/draxo/renewal/draxo_renewal_schedule.h"
#include "app/services/draxo/renewal/draxo_running_profile.h"
#include "app/services/protocols/draxo_runner_capabilities.h"
#include "app/services/protocols/draxo_trust_roots.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace channels = toolkit::channels;
using toolkit::async::Future;
using toolkit::async::StateError;
using toolkit::async::Task;

namespace {

bool holds(const std::function<bool()>& test) {
  try {
    return test && test();
  } catch (...) {
    return false;
  }
}

channels::BinaryMessenger* messenger() { return DraxoVPNProtocol::configuration().messenger; }

// True when the runner's capabilities say that every operation must be named by its id
// ("owned_operations" is the integer 1); channel failures pass on.
Task<bool> runnerRequiresOperationId() {
  channels::BinaryMessenger* m = messenger();
  if (m == nullptr) throw StateError("DRAXO runner channel unavailable");
  const channels::MethodChannel channel(DraxoVPNProtocol::kChannel, *m);
  const Future<channels::MethodOutcome> asked = channel.invokeMethod("capabilities");
  const channels::MethodOutcome answer = co_await asked;
  const channels::EncodableValue caps = answer.valueOrThrow(DraxoVPNProtocol::kChannel, "capabilities");
  co_return DraxoRunnerCapabilities::of(caps).ownedOperations;
}


// One renewal: what it was started for and what it learnt on its way.
struct Renewal {
  std::string serviceId;
  bool reconnect = false;
  int generation = 0;
  std::optional<AccountRequestScope> scope;
  std::string owner;
  int accountRevision = 0;
  DraxoVPNProtocol::OwnedSessionPtr session;
  std::optional<DraxoVPNProtocol::WindowsOperationRecord> record;
  DraxoPolicyRecoveryCapturePtr capture;
  DraxoPolicyRecoveryObservationPtr lastObservation;
  bool restarted = false;
  // The restart with the new key went through (the retire of the replaced operation
  // invalidates the gate, which must not turn that success into a refusal).
  bool restartedWithNewKey = false;
  OwnedTunnelStop revokedStop;
  std::optional<std::string> runningKeyId;

  bool ownsNative() const {
    try {
      const AccountSessionState& state = scope->state();
      return scope->isCurrent() && DraxoVPNProtocol::operationEpoch() == generation &&
             DraxoVPNProtocol::_sessionService() == serviceId &&
             state.accessTokenOwner(state.accessToken()) == owner && state.accountRevision() == accountRevision;
    } catch (...) {
      return false;
    }
  }

  bool current() const {
    if (!ownsNative() || !capture || !capture->isCurrent()) return false;
    if (!restarted && record && record->operation && record->operation->owned().value_or(false)) {
      const auto& now = DraxoVPNProtocol::_windowsOperationRecord();
      if (!now || now->operation != record->operation || now->serviceId != serviceId ||
          now->generation != generation || !now->scope.isCurrent() || record->operation->stopRequested()) {
        return false;
      }
    }
    return !lastObservation || lastObservation->allowsAutomaticRepair();
  }

  // A fresh reading of the policy recovery allows automatic repair.
  bool authorized() {
    if (restarted || !current()) return false;
    lastObservation = DraxoVPNProtocol::readPolicyRecovery(capture);
    return lastObservation->allowsAutomaticRepair();
  }
};
using RenewalPtr = std::shared_ptr<Renewal>;

Task<bool> restartWithNewKey(RenewalPtr renewal, std::string envelope, json::Json payload);

Task<std::string> fetchStep(RenewalPtr r) {
  const Future<std::optional<DraxoRunningProfile>> reading = loadRunningProfile();
  const std::optional<DraxoRunningProfile> running = co_await reading;
  r->scope->requireCurrent();
  if (running && running->service == r->serviceId) {
    r->runningKeyId = running->keyId;
  } else {
    std::optional<DraxoIdentity> identity;
    try {
      const Future<DraxoIdentity> loading =
          DraxoEnrollment::_identity(r->serviceId, *r->scope, [r] { return r->current(); }).future();
      identity = co_await loading;
    } catch (...) {
    }
    if (identity) {
      r->runningKeyId = identity->keyId;
      identity->wipeSeed();
    }
    if (!identity || !r->current()) throw StateError(DraxoVPNProtocol::kRunningIdentityUnavailable);
  }
  if (!r->current()) throw StateError(DraxoVPNProtocol::kRenewalSuperseded);
  if (!r->authorized()) throw StateError(DraxoVPNProtocol::kAuthorizationUnconfirmed);

  const CurrencyTest currency = [r] { return r->current(); };
  // The enrollment runs under the renewal's capture: a key rotation drops the cached profile
  // as the capture's own invalidation, which the capture (and so the renewal) survives.
  const DraxoPolicyRecoveryCapturePtr enrollCapture = r->capture;
  const DraxoConfirmationHook confirm = [r] { return toolkit::async::makeReadyFuture(r->authorized()); };
  std::exception_ptr failure;
  std::string fresh;
  try {
    const Future<bool> canary = DraxoProfileCache::isCanary(r->serviceId);
    if (co_await canary) {
      const Future<std::string> enrolled = DraxoEnrollment::_enrollShared(
          r->serviceId, DraxoEnrollOptions{*r->scope, false, currency, confirm, enrollCapture});
      fresh = co_await enrolled;
    } else {
      const Future<std::string> enrolled =
          DraxoEnrollment::_enroll(r->serviceId, *r->scope, false, currency, enrollCapture, confirm).future();
      fresh = co_await enrolled;
    }
  } catch (const CorporateDeviceKeyRevoked&) {
    failure = std::current_exception();
  }
  if (failure) {
    // The company revoked this device's key: the tunnel is stopped through its owner.
    if (r->current() && r->revokedStop) {
      const Future<bool> stopped = r->revokedStop();
      try {
        co_await stopped;
      } catch (...) {
      }
    }
    std::rethrow_exception(failure);
  }
  co_return fresh;
}

Task<bool> applyStep(RenewalPtr r, std::string envelope) {
  if (!r->authorized()) co_return false;
  const Future<json::Json> verifying = DraxoVPNProtocol::verifyEnvelope(envelope);
  const json::Json payload = co_await verifying;
  if (!r->current()) co_return false;
  const Future<bool> routing = DraxoVPNProtocol::routingSatisfiesSave(r->serviceId, envelope, payload);
  if (!co_await routing) co_return false;

  const std::optional<std::string> newKeyId = credentialKeyId(payload);
  if (r->runningKeyId && newKeyId != r->runningKeyId) {
    const Future<bool> restarted = restartWithNewKey(r, envelope, payload).future();
    r->restartedWithNewKey = co_await restarted;
    co_return r->restartedWithNewKey;
  }

  // The start options of the renewed profile.
  channels::EncodableMap options;
  if (const std::optional<std::string> deviceId = json::textMember(payload, "device_id")) {
    const auto& prepare = DraxoVPNProtocol::configuration().native.prepareStartOptions;
    if (prepare) {
      const Future<channels::EncodableMap> prepared = prepare(r->serviceId, *deviceId);
      options = co_await prepared;
    }
    const Future<channels::EncodableMap> withLocalDns =
        WindowsLocalDns::startOptions(std::move(options), *r->scope, payload);
    options = co_await withLocalDns;
  }
  if (!r->current() || !r->authorized() || !r->current()) co_return false;

  const DraxoWindowsNativeOperation::Ptr op =
      r->record && r->record->operation && r->record->operation->owned().value_or(false) ? r->record->operation
                                                                                          : nullptr;
  channels::EncodableMap args;
  if (op) args.set("operation_id", op->operationId());
  args.set("profile", DraxoLeaseTicket::stripFrom(envelope));
  args.set("trust_roots", std::string(kDraxoTrustRoots));
  if (r->reconnect) args.set("reconnect", true);
  args.set("service_id", r->serviceId);
  args.set("api_bases", DraxoVPNProtocol::apiBasesArgument());
  if (!ClientIdentity::version().empty()) args.set("client_version", ClientIdentity::version());
  for (const auto& [key, value] : options) args.set(key, value);

  channels::BinaryMessenger* m = messenger();
  if (m == nullptr) throw StateError("DRAXO runner channel unavailable");
  const channels::MethodChannel channel(DraxoVPNProtocol::kChannel, *m);
  const Future<bool> accepted =
      channel.invokeMethod("renew", std::move(args)).then([](const channels::MethodOutcome& answer) {
        const channels::EncodableValue value = answer.valueOrThrow(DraxoVPNProtocol::kChannel, "renew");
        return value.is<bool>() && value.get<bool>();
      });
  bool ok = false;
  if (op) {
    op->addPendingRenewal(accepted);  // the operation's stop waits for this renewal
    ok = co_await accepted;
  } else {
    const Future<bool> bounded = toolkit::async::timeout(accepted, DraxoVPNProtocol::kDirectRenewTimeout,
                                                         *toolkit::async::Executor::current());
    ok = co_await bounded;
  }
  if (!r->current()) co_return false;
  if (ok) {
    DraxoVPNProtocol::_rememberRunning(r->serviceId, envelope, payload);
  } else {
    DraxoVPNProtocol::_freshPolicyAfterRefusal(r->capture);
  }
  co_return ok;
}

// The start step of a key-rotation restart: for a restart through the controller, the
// admission is consumed, the old operation stopped with it and the new one made under the
// continuation's capture; then the tunnel starts with the renewed profile and the new key.
struct KeyRotationStart {
  RenewalPtr renewal;
  DraxoWindowsNativeOperation::Ptr previous;
  bool owned = false;
  // Whether the runner names operations, when this renewal already asked it: the restart's
  // start then does not ask again.
  std::optional<bool> runnerNamesOperations;
  DraxoPolicyRecoveryRestartAdmissionPtr admission;
  std::string envelope;
  json::Json payload;
  std::string keyId;
  std::shared_ptr<crypto::Bytes> seed;
  DraxoPolicyRecoveryObservationPtr observation;
  bool consumed = false;
};

Task<bool> keyRotationStart(std::shared_ptr<KeyRotationStart> k) {
  const RenewalPtr r = k->renewal;
  const std::string serviceId = r->serviceId;
  const DraxoPolicyRecoveryRestartAdmissionPtr admission = k->admission;
  DraxoPolicyRecoveryCapturePtr capture = r->capture;
  DraxoPolicyRecoveryObservationPtr observation = k->observation;
  if (k->owned) {
    // The admission is used once, and only while its continuation may still repair.
    if (k->consumed || !admission || !admission->admitted() || !admission->freshObservation() ||
        !admission->freshObservation()->allowsAutomaticRepair()) {
      co_return false;
    }
    k->consumed = true;
    capture = admission->freshCapture();
    observation = admission->freshObservation();
  }
  const std::function<bool()> ownerCurrent = [capture, r, owned = k->owned] {
    if (owned) return capture && capture->isCurrent();
    return r->scope->isCurrent() && DraxoVPNProtocol::operationEpoch() == r->generation &&
           DraxoVPNProtocol::_sessionService() == r->serviceId;
  };
  channels::BinaryMessenger* m = messenger();
  if (m == nullptr) co_return false;
  const auto retire = [](const DraxoWindowsNativeOperation::Ptr& op) {
    DraxoVPNProtocol::_retireWindowsOperation(op, nullptr);
  };
  DraxoWindowsNativeOperation::Ptr op;
  if (k->owned) {
    const auto& record = DraxoVPNProtocol::_windowsOperationRecord();
    if (!record || record->operation != k->previous) co_return false;
    const Future<bool> stopped = DraxoVPNProtocol::_stopForRestart(k->previous, admission);
    if (!co_await stopped) co_return false;
    // The accepted retire kept the generation; the continuation no longer holds the old
    // session, which is gone with its operation.
    DraxoVPNProtocol::_bindOwnedSession(capture, nullptr);
    if (!ownerCurrent() || !observation->allowsAutomaticRepair()) co_return false;
    op = DraxoWindowsNativeOperation::create(
        m, ownerCurrent,
        [admission](DraxoWindowsNativeOperation::StopHandle stop) {
          admission->physicalStopKnown(makePhysicalStop(std::move(stop)));
        },
        retire, DraxoVPNProtocol::configuration().random);
    op->learnOwned(true);
  } else {
    op = DraxoWindowsNativeOperation::create(m, ownerCurrent, nullptr, retire,
                                             DraxoVPNProtocol::configuration().random);
    if (k->previous && k->previous->owned()) {
      op->learnOwned(*k->previous->owned());
    } else if (k->runnerNamesOperations) {
      op->learnOwned(*k->runnerNamesOperations);
    }
  }

  const Future<bool> canaryMark = DraxoProfileCache::isCanary(serviceId);
  const bool canary = co_await canaryMark;
  (void)canary;  // the renewed profile is started as it came; the cache already holds a canary's copy
  auto driver = std::make_shared<DraxoVPNProtocol>();
  driver->serviceId = serviceId;
  DraxoVPNProtocol::NativeStart start{.scope = *r->scope};
  start.ownerTest = ownerCurrent;
  start.envelope = k->envelope;
  start.generation = r->generation;
  if (admission) start.onNativeIssued = [admission] { (void)admission->nativeIssued(); };
  start.payload = k->payload;
  start.identity = DraxoIdentity::fromSeed(k->keyId, k->seed ? crypto::ByteView(*k->seed) : crypto::ByteView());
  start.policyAuthority = observation;
  start.policyCapture = capture;
  start.stillWanted = ownerCurrent;
  start.windowsOperation = op;
  std::optional<ConnectResult> failed;
  try {
    const Future<std::optional<ConnectResult>> starting = driver->_startNative(std::move(start));
    failed = co_await starting;
  } catch (...) {
    failed = ConnectResult{ConnectResultReason::platformRejected, DraxoFailureReason::failureReason(std::current_exception())};
  }
  if (failed) {
    log::warning("DRAXO", "DRAXO key-rotation restart failed: " + std::string(connectResultReasonName(failed->reason)));
    co_return false;
  }
  co_return r->scope->isCurrent() && ownerCurrent();
}

// The tunnel starts anew with the renewed profile and the replaced key: through the
// controller's restart continuation when the runner names operations, else by itself.
Task<bool> restartWithNewKey(RenewalPtr r, std::string envelope, json::Json payload) {
  const std::string& serviceId = r->serviceId;
  r->scope->requireCurrent();
  const std::optional<DraxoVPNProtocol::WindowsOperationRecord> w = DraxoVPNProtocol::_windowsOperationRecord();
  DraxoPolicyRecoveryObservationPtr observation = DraxoVPNProtocol::readPolicyRecovery(r->capture);
  if (!observation->allowsAutomaticRepair()) co_return false;

  std::optional<DraxoIdentity> identity;
  try {
    const Future<DraxoIdentity> loading =
        DraxoEnrollment::_identity(serviceId, *r->scope, [r] { return r->ownsNative(); }).future();
    identity = co_await loading;
  } catch (...) {
  }
  if (!identity) co_return false;
  struct Wipe {
    const DraxoIdentity& identity;
    ~Wipe() { identity.wipeSeed(); }
  } wipe{*identity};

  const auto credential = payload.find("credential");
  if (credential == payload.end() || !credential->is_object() ||
      json::textMember(*credential, "key_id") != identity->keyId ||
      json::textMember(*credential, "public_key") != identity->publicKey || !observation->allowsAutomaticRepair()) {
    co_return false;
  }
  const auto ownerNow = [r] {
    return r->scope->isCurrent() && DraxoVPNProtocol::operationEpoch() == r->generation &&
           DraxoVPNProtocol::_sessionService() == r->serviceId;
  };
  if (!ownerNow()) co_return false;
  observation = DraxoVPNProtocol::readPolicyRecovery(r->capture);
  if (!observation->allowsAutomaticRepair()) co_return false;

  bool owned = false;
  std::optional<bool> runnerNames;
  if (w && w->operation && w->operation->owned().value_or(false)) {
    const auto& now = DraxoVPNProtocol::_windowsOperationRecord();
    if (!now || now->operation != w->operation || now->serviceId != serviceId || now->generation != r->generation ||
        !now->scope.isCurrent() || w->operation->stopRequested()) {
      co_return false;
    }
    owned = true;
  } else if (!w) {
    const Future<bool> asking = runnerRequiresOperationId().future();
    const bool required = co_await asking;
    if (!observation->allowsAutomaticRepair() || required) co_return false;
    runnerNames = false;
  }

  const OwnedDraxoRestart ownerRestart = DraxoVPNProtocol::_ownerRestart();
  if (owned && !ownerRestart) co_return false;
  log::info("DRAXO", "DRAXO: restarting the tunnel with the replaced device key");
  DraxoPolicyRecoveryRestartAdmissionPtr admission;
  if (owned) {
    admission = DraxoVPNProtocol::_captureOwnedPolicyRestart(observation);
    if (!admission) co_return false;
  }

  auto step = std::make_shared<KeyRotationStart>();
  step->renewal = r;
  step->previous = w ? w->operation : nullptr;
  step->owned = owned;
  step->runnerNamesOperations = runnerNames;
  step->admission = admission;
  step->envelope = envelope;
  step->payload = payload;
  step->keyId = identity->keyId;
  step->seed = identity->seed;
  step->observation = observation;
  const std::function<Future<bool>()> startStep = [step] { return keyRotationStart(step).future(); };
  bool started = false;
  if (owned) {
    const Future<bool> restarted = ownerRestart(admission, startStep);
    started = co_await restarted;
  } else {
    const Future<bool> restarted = startStep();
    started = co_await restarted;
  }
  if (!started || !r->scope->isCurrent()) co_return false;
  if (admission) {
    const DraxoPolicyRecoveryCapturePtr& continuation = admission->freshCapture();
    if (continuation && !continuation->isCurrent()) co_return false;
    DraxoVPNProtocol::OwnedSession session{r->scope->expectedAccountRevision(), admission->ownedStop(),
                                           r->generation, r->scope->owner(), serviceId};
    const std::function<bool()> ownsSession = [continuation] { return continuation && continuation->isCurrent(); };
    DraxoVPNProtocol::_holdRunningSession(serviceId, ownsSession, admission->ownedRestart(), std::move(session));
    DraxoVPNProtocol::_bindOwnedSession(continuation, DraxoVPNProtocol::_ownedSession());
    DraxoVPNProtocol::_scheduleRenewal();
    // The renewal now runs under the restarted tunnel's capture.
    r->capture = continuation;
    r->lastObservation.reset();
    r->restarted = true;
  } else {
    r->restarted = true;
  }
  DraxoVPNProtocol::_rememberRunning(serviceId, envelope, payload);
  co_return true;
}

Task<bool> renewTask(std::string serviceId, bool reconnect, DraxoPolicyRecoveryCapturePtr originalCapture) {
  auto r = std::make_shared<Renewal>();
  r->serviceId = serviceId;
  r->reconnect = reconnect;
  r->generation = DraxoVPNProtocol::operationEpoch();
  r->scope = captureAccountRequestScope(MyApiAccountClient::instance());
  r->owner = r->scope->owner();
  r->accountRevision = r->scope->expectedAccountRevision();
  r->session = DraxoVPNProtocol::_ownedSession();
  r->record = DraxoVPNProtocol::_windowsOperationRecord();
  r->capture = originalCapture ? std::move(originalCapture) : DraxoVPNProtocol::_captureOwnedPolicy(serviceId);

  const auto& s = r->session;
  if (!s || s->serviceId != serviceId || s->owner != r->owner || s->accountRevision != r->accountRevision ||
      s->generation != r->generation) {
    throw StateError(DraxoVPNProtocol::kRenewalNeedsOwnedSession);
  }
  if (!r->record) {
    const Future<bool> asking = runnerRequiresOperationId().future();
    if (co_await asking) co_return false;  // the runner wants an operation id this app does not hold
    if (!r->current()) co_return false;
  }
  if (!r->authorized()) co_return false;
  r->revokedStop = s->stop([r] { return r->ownsNative(); });

  const Future<bool> applied =
      DraxoVPNProtocol::_renewalGate()
          .apply([r] { return fetchStep(r).future(); }, [r] { return r->current(); },
                 [r](std::string envelope) { return applyStep(r, std::move(envelope)).future(); })
          .future();
  const bool ok = co_await applied;
  co_return ok || r->restartedWithNewKey;
}

Task<bool> resumeTask(std::string serviceId, OwnedDraxoStop ownedStop, std::function<bool()> isCurrent,
                      OwnedDraxoRestart ownedRestart) {
  if (serviceId.empty() || DraxoVPNProtocol::connectsInProgress() > 0 || !holds(isCurrent)) co_return false;
  const int generation = DraxoVPNProtocol::operationEpoch();
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const int account = scope.expectedAccountRevision();
  const std::string owner = scope.owner();
  const DraxoPolicyRecoveryCapturePtr capture =
      DraxoVPNProtocol::capturePolicyRecovery(serviceId, isCurrent, scope);
  ConnectionStatus status = ConnectionStatus::unknown;
  try {
    const Future<ConnectionStatus> read = std::make_shared<DraxoVPNProtocol>()->status();
    status = co_await read;
  } catch (...) {
    co_return false;
  }
  if (status != ConnectionStatus::connected && status != ConnectionStatus::connecting) co_return false;
  const DraxoPolicyRecoveryObservationPtr observation = DraxoVPNProtocol::readPolicyRecovery(capture);
  if (!observation->allowsAutomaticRepair()) co_return false;
  const auto unchanged = [&] {
    return DraxoVPNProtocol::operationEpoch() == generation && DraxoVPNProtocol::connectsInProgress() == 0 &&
           holds(isCurrent) && MyAPI::accountRevision().value() == account &&
           MyAPI::_accessTokenOwner(MyAPI::accessToken) == owner;
  };
  if (!unchanged()) co_return false;
  const std::optional<std::string>& running = DraxoVPNProtocol::_sessionService();
  if (running && *running != serviceId) co_return false;

  const bool armed = running && *running == serviceId && DraxoVPNProtocol::_renewalTimerActive();
  DraxoVPNProtocol::_holdRunningSession(serviceId, isCurrent, ownedRestart,
                                        DraxoVPNProtocol::OwnedSession{account, ownedStop, generation, owner, serviceId});
  DraxoVPNProtocol::_bindOwnedSession(capture, DraxoVPNProtocol::_ownedSession());
  if (!armed) DraxoVPNProtocol::_scheduleRenewal();

  // Renew at once unless the running profile lasts at least one more period.
  const Future<std::optional<DraxoRunningProfile>> reading = loadRunningProfile();
  const std::optional<DraxoRunningProfile> profile = co_await reading;
  if (unchanged() && DraxoVPNProtocol::_sessionService() == serviceId && observation->allowsAutomaticRepair()) {
    const bool lasts = profile && profile->service == serviceId && profile->expiresAt &&
                       *profile->expiresAt - DraxoVPNProtocol::profileClockNow() >= renewalPeriodForService(serviceId);
    if (!lasts) {
      DraxoVPNProtocol::_renewCurrent(serviceId, false, capture).onComplete([](const Future<bool>& done) {
        if (done.hasError()) {
          log::warning("DRAXO", "DRAXO resume renewal deferred: " + DraxoFailureReason::failureReason(done.error()));
        }
      });
    }
  }
  co_return !armed;
}

}  // namespace

Future<bool> DraxoVPNProtocol::resumeRenewal(std::string serviceId, OwnedDraxoStop ownedStop,
                                             std::function<bool()> isCurrent, OwnedDraxoRestart ownedRestart) {
  return resumeTask(std::move(serviceId), std::move(ownedStop), std::move(isCurrent), std::move(ownedRestart))
      .future();
}

DraxoPolicyRecoveryCapturePtr DraxoVPNProtocol::_captureOwnedPolicy(const std::string& serviceId) {
  const OwnedSessionPtr seen = _ownedSession();
  return capturePolicyRecovery(serviceId, [seen, serviceId] {
    const std::function<bool()>& ownerCurrent = _sessionOwnerCurrent();
    return seen && seen == _ownedSession() && seen->serviceId == serviceId && _sessionService() == serviceId &&
           (!ownerCurrent || ownerCurrent());
  });
}

Future<bool> DraxoVPNProtocol::_renewCurrent(std::string serviceId, bool reconnect,
                                             DraxoPolicyRecoveryCapturePtr originalCapture) {
  return renewTask(std::move(serviceId), reconnect, std::move(originalCapture)).future();
}

}  // namespace korvel::app
