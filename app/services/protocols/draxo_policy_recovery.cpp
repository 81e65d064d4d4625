// The policy recovery's captures, observations and restart admissions. This platform's
// engine keeps no native policy-recovery state: an observation of a current capture reads
// `unsupported` (automatic repair allowed, no explicit restart permit), and the operation
// epoch moves only when the Draxo client begins or retires a native operation.

#include "app/services/draxo/policy/draxo_policy_recovery.h"

#include <map>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/failure/draxo_failure_reason.h"
#include "lib/log/log.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

// What a capture holds beyond its interface: the owned session it is bound to (a key-rotation
// restart binds the new one) and the enrolment key it expects, which its own cache
// invalidation may advance once.
struct CaptureBinding {
  // Weak, so the binding does not keep its capture alive; an expired entry stays until the next
  // bindCapture sweeps it out.
  std::weak_ptr<DraxoPolicyRecoveryCapture> capture;
  // Null when no owned session matched at capture time; the session comparison in isCurrent is
  // then skipped.
  DraxoVPNProtocol::OwnedSessionPtr owned;
  std::optional<std::string> expectedKey;
};

// State shared by the captures, observations and admissions below. Captures and consumed permits
// are held weakly, while the published observation owns its capture and so keeps it alive until it
// is replaced or cleared.
struct RecoveryState {
  int operationEpoch = 0;
  // Readings are numbered from one counter: a service's latest is its last publication or
  // the last clear, whichever came later, so a clear makes every earlier reading stale.
  std::uint64_t counter = 0;
  // Applies to every service at once, unlike the map below, which holds one number per service id.
  std::uint64_t clearedAt = 0;
  std::map<std::string, std::uint64_t> generations;
  DraxoPolicyRecoveryObservationPtr published;
  std::vector<CaptureBinding> bindings;
  std::vector<std::weak_ptr<const DraxoPolicyRecoveryCapture>> consumedPermits;
  // Guards against adding the account listener twice; reset() carries it over for the same reason.
  bool accountListenerInstalled = false;
};

// Because the object is never destroyed, code that runs during static destruction can still use
// it.
RecoveryState& recovery() {
  static auto* s = new RecoveryState;  // process-wide, never freed
  return *s;
}

// Generation 0 means that nothing was published for this service and nothing was cleared, so it
// maps to no value rather than to a reading numbered 0.
std::optional<int> latestPolicyState(const std::string& serviceId) {
  const std::uint64_t generation = DraxoPolicyRecoveryObservation::latestGeneration(serviceId);
  if (generation == 0) return std::nullopt;
  return static_cast<int>(generation);
}

// The result points into the bindings vector, so a later bindCapture or reset may invalidate it;
// look it up again rather than hold it across a co_await. The argument must not be null, since an
// expired binding also locks to null and would match.
CaptureBinding* bindingOf(const DraxoPolicyRecoveryCapture* capture) {
  for (CaptureBinding& binding : recovery().bindings) {
    if (binding.capture.lock().get() == capture) return &binding;
  }
  return nullptr;
}

// Not named `bind`: with a shared_ptr argument, argument-dependent lookup finds std::bind too,
// and its forwarding overload wins over a const reference, leaving every capture unbound.
void bindCapture(const DraxoPolicyRecoveryCapturePtr& capture, DraxoVPNProtocol::OwnedSessionPtr owned) {
  auto& bindings = recovery().bindings;
  // Sweeping here keeps the list from growing with captures that are gone. It shifts the remaining
  // entries, so earlier bindingOf pointers must not be used afterwards.
  std::erase_if(bindings, [](const CaptureBinding& b) { return b.capture.expired(); });
  bindings.push_back(CaptureBinding{capture, std::move(owned), capture->enrollmentKey});
}

// "<service>\n<owner>\n<generation>:<revision>" split into its parts; none for another form.
struct KeyParts {
  std::string serviceAndOwner;
  std::string generation;
  long long revision = 0;
};
// For "svc\nann\n3:7" the last newline is at 7 and the colon at 9, which gives "svc\nann",
// generation "3" and revision 7.
std::optional<KeyParts> keyParts(const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  const std::size_t lastLine = key->rfind('\n');
  const std::size_t colon = key->rfind(':');
  // A colon before the last newline belongs to the service or owner part, so it does not mark a
  // revision.
  if (lastLine == std::string::npos || colon == std::string::npos || colon < lastLine) return std::nullopt;
  const std::string revision = key->substr(colon + 1);
  // At most 18 digits always fit a long long, so the stoll below cannot throw for overflow, and
  // the digit test rules out signs and spaces.
  if (revision.empty() || revision.size() > 18 || revision.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return KeyParts{key->substr(0, lastLine), key->substr(lastLine + 1, colon - lastLine - 1), std::stoll(revision)};
}

// With 3:7 expected, 3:8 for the same service and owner passes; 3:9 and 4:8 do not, as they show a
// further change or another generation. A missing or malformed key on either side also fails.
bool ownInvalidationStep(const std::optional<std::string>& expected, const std::optional<std::string>& now) {
  const std::optional<KeyParts> before = keyParts(expected);
  const std::optional<KeyParts> after = keyParts(now);
  return before && after && before->serviceAndOwner == after->serviceAndOwner &&
         before->generation == after->generation && after->revision == before->revision + 1;
}

// The state is settled before the capture is moved into the observation. The caller supplies the
// generation, so this numbers and publishes nothing itself.
DraxoPolicyRecoveryObservationPtr observe(DraxoPolicyRecoveryCapturePtr capture, std::uint64_t generation) {
  const DraxoPolicyRecoveryState state =
      capture->isCurrent() ? DraxoPolicyRecoveryState::unsupported : DraxoPolicyRecoveryState::superseded;
  return std::make_shared<const DraxoPolicyRecoveryObservation>(std::move(capture), state, generation);
}

}  // namespace

DraxoPolicyRecoveryCapture::DraxoPolicyRecoveryCapture(std::string serviceId, AccountRequestScope scope,
                                                       int operationEpoch, std::optional<std::string> enrollmentKey,
                                                       std::function<bool()> ownershipTest,
                                                       std::optional<int> policyState)
    : serviceId(std::move(serviceId)),
      scope(std::move(scope)),
      operationEpoch(operationEpoch),
      enrollmentKey(std::move(enrollmentKey)),
      _ownershipTest(std::move(ownershipTest)),
      _policyState(policyState) {}

// An unbound capture falls back to the key recorded when it was made, because the advanced key
// lives in the binding.
std::optional<std::string> DraxoPolicyRecoveryCapture::expectedEnrollmentKey() const {
  const CaptureBinding* binding = bindingOf(this);
  return binding ? binding->expectedKey : enrollmentKey;
}

// The invalidation runs asynchronously and needs shared ownership of this capture, which is
// recovered from the weak pointer in its binding. A capture without a binding gets a completed
// future and its cache is left alone.
toolkit::async::Future<void> DraxoPolicyRecoveryCapture::invalidateOwnCache(std::function<bool()> allowed) const {
  const CaptureBinding* binding = bindingOf(this);
  DraxoPolicyRecoveryCapturePtr self = binding ? binding->capture.lock() : nullptr;
  if (!self) return toolkit::async::makeReadyFuture();
  return DraxoVPNProtocol::_invalidateOwnedPolicyCache(std::move(self), std::move(allowed));
}

bool DraxoPolicyRecoveryCapture::isCurrent() const {
  // The ownership test is supplied by the caller and may throw; any exception in these checks
  // makes the capture count as not current.
  try {
    if (!scope.isCurrentNativeSession()) return false;
    if (_ownershipTest && !_ownershipTest()) return false;
    // The epoch must match exactly: a capture taken at epoch 4 stops being current as soon as the
    // epoch reaches 5, and does not recover.
    if (operationEpoch != DraxoVPNProtocol::operationEpoch()) return false;
    const CaptureBinding* binding = bindingOf(this);
    const std::optional<std::string>& expectedKey = binding ? binding->expectedKey : enrollmentKey;
    // Two absent keys compare equal, so a capture made without an enrolment key stays current for
    // as long as there is still none.
    if (expectedKey != DraxoVPNProtocol::_enrollmentKey(serviceId)) return false;
    // Sessions are compared by identity, so another session object fails even if its fields are
    // the same.
    if (binding && binding->owned && binding->owned != DraxoVPNProtocol::_ownedSession()) return false;
    // The reading recorded at capture is not part of the capture's currency: observations
    // carry their own generation, and a restart admitted for this capture publishes a new
    // reading while the capture must stay current until the old operation is retired.
    (void)_policyState;
    return true;
  } catch (...) {
    return false;
  }
}

DraxoPolicyRecoveryObservation::DraxoPolicyRecoveryObservation(DraxoPolicyRecoveryCapturePtr capture,
                                                               DraxoPolicyRecoveryState state,
                                                               std::uint64_t generation)
    : _capture(std::move(capture)), _state(state), _generation(generation) {}

// The number must equal the latest one, not merely be no older: once reading 6 is published for
// the service, reading 5 is stale even if its capture still holds.
bool DraxoPolicyRecoveryObservation::isCurrent() const {
  return _capture && _capture->isCurrent() && latestGeneration(_capture->serviceId) == _generation;
}

// Currency is tested again on each call, so an answer of true can turn false later. Held, unknown
// and superseded readings refuse.
bool DraxoPolicyRecoveryObservation::allowsAutomaticRepair() const {
  if (!isCurrent()) return false;
  return _state == DraxoPolicyRecoveryState::active || _state == DraxoPolicyRecoveryState::connecting ||
         _state == DraxoPolicyRecoveryState::unsupported;
}

// If a service published reading 3 and a clear then took number 4, the result is 4 and reading 3
// no longer matches. Without either it is 0.
std::uint64_t DraxoPolicyRecoveryObservation::latestGeneration(const std::string& serviceId) {
  const RecoveryState& r = recovery();
  const auto it = r.generations.find(serviceId);
  const std::uint64_t published = it == r.generations.end() ? 0 : it->second;
  return std::max(published, r.clearedAt);
}

// The counter is raised before use, so the first number is 1 and 0 stays free to mean no reading.
// Only the number is recorded here; storing the observation in RecoveryState::published is up to
// the caller.
std::uint64_t DraxoPolicyRecoveryObservation::publish(const std::string& serviceId) {
  RecoveryState& r = recovery();
  return r.generations[serviceId] = ++r.counter;
}

void DraxoPolicyRecoveryObservation::reset() {
  const bool listening = recovery().accountListenerInstalled;
  // This also drops the bindings, so captures that are still alive fall back to the enrolment key
  // they were made with and are no longer tied to a session.
  recovery() = RecoveryState{};
  recovery().accountListenerInstalled = listening;  // the listener stays on the process's counter
}

DraxoPolicyRecoveryRestartAdmission::DraxoPolicyRecoveryRestartAdmission(
    DraxoPolicyRecoveryObservationPtr observation)
    : _observation(std::move(observation)) {}

// Accepts one continuation per admission. A refusal leaves the admission untouched, while a
// success stores the callbacks and prepares a fresh capture and observation for the restarted
// tunnel.
bool DraxoPolicyRecoveryRestartAdmission::admitOwnerContinuation(
    OwnedDraxoStop ownedStop, std::function<bool()> ownershipTest, std::function<bool()> markIssued,
    std::function<void(PhysicalStop)> physicalStopReceiver, OwnedDraxoRestart ownedRestart) {
  if (_admitted || !_observation || !_observation->allowsAutomaticRepair()) return false;
  _admitted = true;
  _ownedStop = std::move(ownedStop);
  _ownedRestart = std::move(ownedRestart);
  _markIssued = std::move(markIssued);
  _physicalStopReceiver = std::move(physicalStopReceiver);
  const DraxoPolicyRecoveryCapturePtr& original = _observation->originalCapture();
  // The restarted tunnel's reading is published first, so the fresh capture records it as
  // the latest and the reading of the tunnel it replaces goes stale.
  const std::uint64_t generation = DraxoPolicyRecoveryObservation::publish(original->serviceId);
  // The original scope is passed on, so the fresh capture stays with the account scope of the
  // tunnel being replaced instead of taking whichever one holds now.
  _freshCapture = DraxoVPNProtocol::capturePolicyRecovery(original->serviceId, std::move(ownershipTest),
                                                          original->scope);
  _freshObservation = observe(_freshCapture, generation);
  return true;
}

// Answers false until a continuation has been admitted; after that the answer is the owner's own
// markIssued callback.
bool DraxoPolicyRecoveryRestartAdmission::nativeIssued() {
  if (!_admitted || !_markIssued) return false;
  return _markIssued();
}

// A stop reported before admission, or without a receiver, is dropped and not kept for later.
void DraxoPolicyRecoveryRestartAdmission::physicalStopKnown(PhysicalStop stop) {
  if (_admitted && _physicalStopReceiver) _physicalStopReceiver(std::move(stop));
}

int DraxoVPNProtocol::operationEpoch() { return recovery().operationEpoch; }

// Every capture taken under the previous epoch stops being current, and with it each observation
// of that capture.
void DraxoVPNProtocol::_raiseOperationEpoch() { ++recovery().operationEpoch; }

// The enrolment flow is not in this build, so there is no enrolment key to change under a
// start or a capture.
std::optional<std::string> DraxoVPNProtocol::_enrollmentKey(const std::string& serviceId) {
  return DraxoEnrollment::_enrollmentKey(serviceId).text();
}

// Takes the account scope, epoch, enrolment key and latest reading number together, then registers
// a binding so that the expected key and session can change later while the capture's public
// fields stay const.
DraxoPolicyRecoveryCapturePtr DraxoVPNProtocol::capturePolicyRecovery(const std::string& serviceId,
                                                                      std::function<bool()> ownershipTest,
                                                                      std::optional<AccountRequestScope> accountScope) {
  RecoveryState& r = recovery();
  // Installed on the first capture and once per process; from then on each account revision change
  // clears the readings of all services.
  if (!r.accountListenerInstalled) {
    r.accountListenerInstalled = true;
    MyAPI::accountRevision().addListener([] { _clearPolicyRecovery(); });
  }
  AccountRequestScope scope =
      accountScope ? std::move(*accountScope) : captureAccountRequestScope(MyApiAccountClient::instance());
  // The owned session is bound only when it is the one of this service, owner, account
  // revision and generation.
  OwnedSessionPtr owned = _ownedSession();
  // For example, a session of generation 4 is not bound when the epoch is already 5. These
  // comparisons read the scope, so they must come before it is moved into the capture below.
  if (owned && (owned->serviceId != serviceId || owned->owner != scope.owner() ||
                owned->accountRevision != scope.expectedAccountRevision() || owned->generation != operationEpoch())) {
    owned.reset();
  }
  auto capture = std::make_shared<DraxoPolicyRecoveryCapture>(serviceId, std::move(scope), operationEpoch(),
                                                              _enrollmentKey(serviceId), std::move(ownershipTest),
                                                              latestPolicyState(serviceId));
  bindCapture(capture, std::move(owned));
  return capture;
}

// An existing binding keeps its expected key, including one already advanced by the capture's own
// invalidation, and only its session changes. A new binding starts from the key recorded at
// capture.
void DraxoVPNProtocol::_bindOwnedSession(const DraxoPolicyRecoveryCapturePtr& capture, OwnedSessionPtr owned) {
  if (!capture) return;
  if (CaptureBinding* binding = bindingOf(capture.get())) {
    binding->owned = std::move(owned);
  } else {
    bindCapture(capture, std::move(owned));
  }
}

// Returns an admission only while the observation allows repair and the recorded native operation
// is the very one the capture describes; otherwise null.
DraxoPolicyRecoveryRestartAdmissionPtr DraxoVPNProtocol::_captureOwnedPolicyRestart(
    const DraxoPolicyRecoveryObservationPtr& observation) {
  if (!observation || !observation->allowsAutomaticRepair()) return nullptr;
  const DraxoPolicyRecoveryCapturePtr& capture = observation->originalCapture();
  const std::optional<WindowsOperationRecord>& record = _windowsOperationRecord();
  if (!record || !record->operation) return nullptr;
  const DraxoWindowsNativeOperation& op = *record->operation;
  // Ownership that is not known counts as not owned. The operation must also have sent its connect
  // and have no stop requested.
  if (!op.owned().value_or(false) || op.stopRequested() || !op.connectSent()) return nullptr;
  // The record's generation is compared with the capture's epoch, so an operation begun under
  // another epoch cannot be restarted through this capture.
  if (record->serviceId != capture->serviceId || record->generation != capture->operationEpoch ||
      !record->scope.isCurrent()) {
    return nullptr;
  }
  return std::make_shared<DraxoPolicyRecoveryRestartAdmission>(observation);
}

// Taking a new number from the shared counter puts the clear after every reading so far: with the
// counter at 7, clearedAt becomes 8 and the next publication gets 9. Bindings, the epoch and
// consumed permits are left as they are.
void DraxoVPNProtocol::_clearPolicyRecovery() {
  RecoveryState& r = recovery();
  r.clearedAt = ++r.counter;
  r.published.reset();
}

// The reference points at the shared slot, which a later clear empties or a publication replaces;
// copy the pointer to keep the reading.
const DraxoPolicyRecoveryObservationPtr& DraxoVPNProtocol::policyRecovery() { return recovery().published; }

namespace {

// Unsupported is absent, so a reading that allows automatic repair does not by itself let a user's
// permit through.
bool restartableState(DraxoPolicyRecoveryState state) {
  return state == DraxoPolicyRecoveryState::active || state == DraxoPolicyRecoveryState::held ||
         state == DraxoPolicyRecoveryState::unknown;
}

}  // namespace

// A permit is identified by its capture, so copies of one permit count as the same and can be
// consumed once between them.
bool DraxoVPNProtocol::_consumeRestartPermit(const DraxoPolicyRecoveryRestartPermit& permit,
                                             const std::string& serviceId) {
  const DraxoPolicyRecoveryCapturePtr& capture = permit.capture;
  if (!capture || capture->serviceId != serviceId) return false;
  RecoveryState& r = recovery();
  // Sweeping cannot make a used permit valid again: whoever still holds the permit holds its
  // capture, which keeps the entry from expiring.
  std::erase_if(r.consumedPermits, [](const auto& seen) { return seen.expired(); });
  for (const auto& seen : r.consumedPermits) {
    if (seen.lock() == capture) return false;
  }
  // The permit stands for the published reading of its capture: that reading must still be
  // current and in a state that allows a restart.
  const DraxoPolicyRecoveryObservationPtr& published = r.published;
  if (!published || published->originalCapture() != capture || !published->isCurrent() ||
      !restartableState(published->state())) {
    return false;
  }
  // Recorded after all checks have passed, so a refused permit is not used up and may be tried
  // again.
  r.consumedPermits.push_back(capture);
  return true;
}

// Reads the state again after a hot apply was turned down and publishes the reading if it blocks
// automatic repair. A capture that is no longer current gets its superseded reading back, with
// nothing published.
DraxoPolicyRecoveryObservationPtr DraxoVPNProtocol::_freshPolicyAfterRefusal(DraxoPolicyRecoveryCapturePtr capture) {
  DraxoPolicyRecoveryObservationPtr o = readPolicyRecovery(capture);
  if (o->isCurrent() && o->state() != DraxoPolicyRecoveryState::superseded) {
    RecoveryState& r = recovery();
    if (o->state() == DraxoPolicyRecoveryState::unknown) {
      // An unknown reading takes a new number, which makes earlier readings of the service stale,
      // including any that still allowed repair.
      o = std::make_shared<const DraxoPolicyRecoveryObservation>(
          capture, o->state(), DraxoPolicyRecoveryObservation::publish(capture->serviceId));
      r.published = o;
    }
    // A published held reading is not overwritten here, whichever capture it belongs to.
    if (!o->allowsAutomaticRepair() &&
        !(r.published && r.published->state() == DraxoPolicyRecoveryState::held)) {
      r.published = o;
    }
  }
  return o;
}

namespace {

// The parameters are taken by value because the coroutine outlives the call that starts it.
toolkit::async::Task<> invalidateOwnedTask(DraxoPolicyRecoveryCapturePtr capture, std::function<bool()> allowed) {
  // Holds its own copies of the capture and the test. An empty test refuses, and so does one that
  // throws.
  const auto permitted = [capture, allowed] {
    try {
      return capture->isCurrent() && allowed && allowed();
    } catch (...) {
      return false;
    }
  };
  if (!permitted()) co_return;
  // Read before the invalidation, which changes the key; afterwards there would be no earlier
  // value to compare with.
  const std::optional<std::string> expected = capture->expectedEnrollmentKey();
  const toolkit::async::Future<void> dropping = DraxoProfileCache::invalidate(capture->serviceId, permitted);
  // The cache raised the service's revision at once: a key one revision on from the one
  // this capture expects is its own invalidation, which it survives; any other move is not.
  const std::optional<std::string> now = DraxoVPNProtocol::_enrollmentKey(capture->serviceId);
  if (ownInvalidationStep(expected, now)) {
    // The expected key advances before the wait below, so currency checks made while the cache is
    // being dropped already accept the new key. The binding is looked up only now because the
    // pointer may not survive other calls.
    if (CaptureBinding* binding = bindingOf(capture.get())) binding->expectedKey = now;
  }
  co_await dropping;
}

}  // namespace

namespace {

// Marks the reading superseded whatever the capture would answer now, and the state alone makes
// allowsAutomaticRepair refuse.
DraxoPolicyRecoveryObservationPtr supersededReading(const DraxoPolicyRecoveryCapturePtr& capture) {
  return std::make_shared<const DraxoPolicyRecoveryObservation>(
      capture, DraxoPolicyRecoveryState::superseded, DraxoPolicyRecoveryObservation::latestGeneration(capture->serviceId));
}

// Drops the cached profile, checks that the session, the canary flag and the connection still fit,
// then renews the running tunnel. The capture is tested again after the waits because the account,
// epoch or session may change while the coroutine is suspended.
toolkit::async::Task<DraxoVPNProtocol::PolicyApplyOutcome> hotApplyTask(DraxoPolicyRecoveryCapturePtr capture) {
  using Outcome = DraxoVPNProtocol::PolicyApplyOutcome;
  const DraxoPolicyRecoveryObservationPtr first = DraxoVPNProtocol::readPolicyRecovery(capture);
  if (!first->allowsAutomaticRepair()) co_return Outcome{false, first};
  std::exception_ptr failure;
  try {
    // The test given to the invalidation re-evaluates the first reading, so a newer publication or
    // a clear also withdraws permission. The capture survives the resulting key change through its
    // binding.
    const toolkit::async::Future<void> dropped =
        DraxoVPNProtocol::_invalidateOwnedPolicyCache(capture, [first] { return first->allowsAutomaticRepair(); });
    co_await dropped;
    if (!capture->isCurrent() || DraxoVPNProtocol::_sessionService() != capture->serviceId) {
      co_return Outcome{false, supersededReading(capture)};
    }
    const toolkit::async::Future<bool> canary = DraxoProfileCache::isCanary(capture->serviceId);
    if (!co_await canary) co_return Outcome{false, DraxoVPNProtocol::_freshPolicyAfterRefusal(capture)};
    if (!capture->isCurrent()) co_return Outcome{false, DraxoVPNProtocol::_freshPolicyAfterRefusal(capture)};
    const toolkit::async::Future<ConnectionStatus> status = std::make_shared<DraxoVPNProtocol>()->status();
    if (co_await status != ConnectionStatus::connected) {
      co_return Outcome{false, DraxoVPNProtocol::_freshPolicyAfterRefusal(capture)};
    }
    if (!capture->isCurrent()) co_return Outcome{false, supersededReading(capture)};
    const toolkit::async::Future<bool> renewed = DraxoVPNProtocol::_renewCurrent(capture->serviceId, true, capture);
    const bool ok = co_await renewed;
    // Success returns the reading taken at the start; a failed renewal reads the state again.
    co_return Outcome{ok, ok ? first : DraxoVPNProtocol::_freshPolicyAfterRefusal(capture)};
  } catch (...) {
    failure = std::current_exception();
  }
  log::warning("DRAXO", "DRAXO hot apply failed: " + DraxoFailureReason::failureReason(failure));
  const DraxoPolicyRecoveryObservationPtr o = DraxoVPNProtocol::_freshPolicyAfterRefusal(capture);
  // Typically the capture was superseded meanwhile; that reading is returned as it is, and no
  // unknown state is published over the newer owner's.
  if (!o->allowsAutomaticRepair()) co_return Outcome{false, o};
  // The change may or may not have reached the tunnel: neither repair nor a full reconnect
  // runs until a newer reading.
  auto unknown = std::make_shared<const DraxoPolicyRecoveryObservation>(
      capture, DraxoPolicyRecoveryState::unknown, DraxoPolicyRecoveryObservation::publish(capture->serviceId));
  // The number was already taken above, so older readings of the service are stale either way; the
  // shared slot is filled only while this capture is still current.
  if (capture->isCurrent()) recovery().published = unknown;
  co_return Outcome{false, unknown};
}

}  // namespace

toolkit::async::Future<DraxoVPNProtocol::PolicyApplyOutcome> DraxoVPNProtocol::applyServerChangeScoped(
    DraxoPolicyRecoveryCapturePtr capture) {
  // Without a capture there is no service to work on, so the default outcome comes back at once
  // and no coroutine starts.
  if (!capture) return toolkit::async::makeReadyFuture(PolicyApplyOutcome{});
  return hotApplyTask(std::move(capture)).future();
}

toolkit::async::Future<void> DraxoVPNProtocol::_invalidateOwnedPolicyCache(DraxoPolicyRecoveryCapturePtr capture,
                                                                          std::function<bool()> allowed) {
  if (!capture) return toolkit::async::makeReadyFuture();
  return invalidateOwnedTask(std::move(capture), std::move(allowed)).future();
}

// Requires a non-null capture. The reading carries the latest number without raising it, so
// repeated reads do not make each other stale.
DraxoPolicyRecoveryObservationPtr DraxoVPNProtocol::readPolicyRecovery(DraxoPolicyRecoveryCapturePtr capture) {
  // The service id is read first because the next statement moves the capture away.
  const std::uint64_t generation = DraxoPolicyRecoveryObservation::latestGeneration(capture->serviceId);
  return observe(std::move(capture), generation);
}

toolkit::async::Future<std::optional<DraxoPolicyRecoveryRestartPermit>>
DraxoVPNProtocol::prepareExplicitPolicyRecoveryRestart(DraxoPolicyRecoveryCapturePtr capture) {
  std::optional<DraxoPolicyRecoveryRestartPermit> permit;
  if (capture) {
    const DraxoPolicyRecoveryObservationPtr observation = readPolicyRecovery(capture);
    const DraxoPolicyRecoveryState state = observation->state();
    // An unsupported or superseded reading yields no permit, and the future then holds an empty
    // optional.
    if (observation->isCurrent() &&
        (state == DraxoPolicyRecoveryState::active || state == DraxoPolicyRecoveryState::held ||
         state == DraxoPolicyRecoveryState::unknown)) {
      std::uint64_t generation = DraxoPolicyRecoveryObservation::latestGeneration(capture->serviceId);
      // Active and held readings reuse the latest number; unknown takes a new one, so older
      // readings cannot be current beside it.
      if (state == DraxoPolicyRecoveryState::unknown) {
        generation = DraxoPolicyRecoveryObservation::publish(capture->serviceId);
      }
      // _consumeRestartPermit looks for exactly this: a published, still current reading of the
      // same capture. Without it the permit would be refused.
      recovery().published = std::make_shared<const DraxoPolicyRecoveryObservation>(capture, state, generation);
      permit = DraxoPolicyRecoveryRestartPermit{std::move(capture)};
    }
  }
  return toolkit::async::makeReadyFuture(std::move(permit));
}

}  // namespace korvel::app
