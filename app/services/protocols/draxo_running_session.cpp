// The running Draxo session: who owns the tunnel a start left running, its three timers
// (renewal, revision check and the watch for a tunnel stuck "connecting"), the record of the
// running profile, the revision check and the node switch in place. Everything here is
// process-wide state of the driver and runs on the app's event loop.

#include <exception>

#include "app/services/draxo/cache/draxo_cache_verdict.h"
#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/failure/draxo_failure_reason.h"
#include "app/services/draxo/renewal/draxo_renewal_gate.h"
#include "app/services/draxo/renewal/draxo_renewal_schedule.h"
#include "app/services/draxo/endpoints/draxo_endpoints.h"
#include "app/services/draxo/renewal/draxo_revision_marks.h"
#include "app/services/draxo/renewal/draxo_running_profile.h"
#include "app/services/draxo/renewal/draxo_stuck_watch.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/polling/client_poll_policy.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::async::Timer;

namespace {

// One session at a time is kept here: _holdRunningSession fills the service and owner fields and
// _releaseRunningSession clears them, while the timers and the watch are run separately by
// _scheduleRenewal and _cancelSessionTimers. A held service does not imply an owned session: owned
// and renewalOwner are set together or are both empty.
struct Session {
  std::optional<std::string> serviceId;
  DraxoVPNProtocol::OwnedSessionPtr owned;
  std::function<bool()> ownerCurrent;
  OwnedDraxoRestart ownerRestart;
  // What renewalOf hands out: the owned session's stop with the owner's test and restart.
  std::optional<DraxoVPNProtocol::RenewalOwner> renewalOwner;
  Timer renewalTimer;
  Timer revisionTimer;
  Timer stuckTimer;
  DraxoStuckWatch stuck;
  // What the watch last read of the engine, and whether it reported the tunnel down since.
  std::optional<ConnectionStatus> lastSeen;
  bool reportedDown = false;
  DraxoRevisionMarks revisionMarks;
};

Session& session() {
  static auto* s = new Session;  // process-wide, never freed: timers may fire late in shutdown
  return *s;
}

// The configured clock is looked up on every call, so a new configuration takes effect at once
// without resetting anything here.
const time::Clock& clock() {
  if (const time::Clock* configured = DraxoVPNProtocol::configuration().clock) return *configured;
  return time::SystemClock::instance();
}

// An empty test and one that throws both count as "not current", so a failing owner callback
// refuses the renewal instead of breaking the caller.
bool testHolds(const std::function<bool()>& test) {
  try {
    return test && test();
  } catch (...) {
    return false;
  }
}

// The temporary protocol object may be gone before the answer arrives. That is fine because
// status() hands its coroutine only the configured messenger and nothing of the object.
Future<ConnectionStatus> engineStatus() { return std::make_shared<DraxoVPNProtocol>()->status(); }

// The renewal failure event: logged once per 600 s for the same service, stage and reason.
void recordRenewFailed(const std::exception_ptr& error, const std::string& serviceId, const std::string& stage,
                       const char* logPrefix) {
  const std::string detail = DraxoFailureReason::failureDetail(error);
  const std::string reason = DraxoFailureReason::failureReason(error);
  // The warning is written on every failure; only the info line and the event below are held back
  // by the 600 s rule.
  log::warning("DRAXO", logPrefix + detail);
  static auto* lastSent = new std::map<std::string, time::MonoTime>;
  const std::string key = serviceId + "\n" + stage + "\n" + reason;
  const time::MonoTime now = clock().now();
  const auto it = lastSent->find(key);
  // A failure sent at 0 s silences the same key at 599 s and lets it through at 600 s. A silenced
  // failure does not move the stored time, so a lasting fault is still reported about every 600 s
  // instead of falling silent for good.
  if (it != lastSent->end() && now - it->second < std::chrono::seconds(600)) return;
  (*lastSent)[key] = now;
  log::info("connection_events", "draxo_renew_failed " + json::Json{{"service_id", serviceId},
                                                                   {"stage", stage},
                                                                   {"reason", reason},
                                                                   {"detail", detail}}
                                                             .dump());
  ConnectionEvents::draxoRenewFailed(ConnectionEvents::scrub(detail), reason, serviceId, stage);
}

// The old timer is cancelled before the executor is looked for, so without an executor the timer
// ends up stopped and the result is false. Otherwise the period starts anew.
bool startTimer(Timer& timer, time::Duration period, std::function<void()> tick) {
  timer.cancel();
  if (toolkit::async::Executor::current() == nullptr) return false;
  timer = Timer::periodic(period, std::move(tick));
  return true;
}

Task<> renewalTick() {
  // A copy, not a reference: the session can be released or replaced during the waits below, and
  // the tick must go on naming the service it began with.
  const std::optional<std::string> service = session().serviceId;
  if (!service) co_return;
  try {
    // Captured before the first wait, so the renewal at the end is judged against the policy the
    // tick started under and not against one that replaced it meanwhile.
    const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy(*service);
    const DraxoPolicyRecoveryObservationPtr observation = DraxoVPNProtocol::readPolicyRecovery(capture);
    if (!observation->allowsAutomaticRepair()) co_return;
    const Future<ConnectionStatus> read = engineStatus();
    if (co_await read != ConnectionStatus::connected) co_return;
    // Asked a second time because the status read suspended the tick, and the policy may have
    // stopped allowing repair in between.
    if (!observation->allowsAutomaticRepair()) co_return;
    // The second argument asks for a reconnect: false here and in the stall repair, true for a
    // node switch, and taken from the revision in checkRevisionTask.
    const Future<bool> renewed = DraxoVPNProtocol::_renewCurrent(*service, false, capture);
    co_await renewed;
  } catch (...) {
    recordRenewFailed(std::current_exception(), *service, "renewal", "DRAXO renewal deferred: ");
  }
}

Task<> revisionTick() {
  const std::optional<std::string> service = session().serviceId;
  if (!service) co_return;
  try {
    const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy(*service);
    // The periodic check goes to the backend only while the service's canary flag is on.
    // checkRevisionTask sets that flag when it reads a revision and clears it on a 404, so after a
    // 404 these ticks stop here until another check turns it on again.
    const Future<bool> canary = DraxoProfileCache::isCanary(*service);
    if (!co_await canary) co_return;
    const Future<ConnectionStatus> read = engineStatus();
    if (co_await read != ConnectionStatus::connected) co_return;
    if (!DraxoVPNProtocol::readPolicyRecovery(capture)->allowsAutomaticRepair()) co_return;
    const Future<void> checked = DraxoVPNProtocol::_checkRevisionUnder(*service, capture);
    co_await checked;
  } catch (...) {
    // The revision check logs its own failures; the next tick asks again.
  }
}

// A running tunnel that stops being connected is reported once, with the engine's last
// error as its reason, and again when it carries traffic once more.
Task<> noteHealth(std::string serviceId, ConnectionStatus status) {
  Session& s = session();
  // An unknown reading leaves lastSeen alone, so connected, unknown, disconnected is still seen as
  // one fall from connected.
  if (status == ConnectionStatus::unknown) co_return;
  const bool wasUp = s.lastSeen == ConnectionStatus::connected;
  s.lastSeen = status;
  // Only the step away from connected reports. The readings connected, connecting, disconnected,
  // connected give one tunnelDown at the second and one tunnelRestored at the fourth.
  if (wasUp && status != ConnectionStatus::connected) {
    s.reportedDown = true;
    const Future<std::string> asked = DraxoVPNProtocol::engineLastError();
    const std::string why = co_await asked;
    // Reading the last error suspends, and the session may have ended or passed to another service
    // by now; the event would then blame the wrong session, so it is dropped.
    if (session().serviceId != serviceId) co_return;
    ConnectionEvents::tunnelDown(std::string(backendName(VPNProtocolType::korvelDraxo)), serviceId, why.empty() ? "connection_lost" : why);
  } else if (status == ConnectionStatus::connected && s.reportedDown) {
    s.reportedDown = false;
    ConnectionEvents::tunnelRestored(std::string(backendName(VPNProtocolType::korvelDraxo)), serviceId);
  }
}

Task<> stuckTick() {
  const std::optional<std::string> service = session().serviceId;
  if (!service) co_return;
  try {
    const DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::_captureOwnedPolicy(*service);
    const Future<ConnectionStatus> read = engineStatus();
    const ConnectionStatus status = co_await read;
    // Health is noted before the stall test, so a drop is reported even when the policy forbids a
    // repair or the watch is not yet due.
    const Task<> noted = noteHealth(*service, status);
    co_await noted;
    const bool connecting = status == ConnectionStatus::connecting;
    // The policy is read only while the engine is connecting; any other status skips it.
    const bool allowed = connecting && DraxoVPNProtocol::readPolicyRecovery(capture)->allowsAutomaticRepair();
    // The watch is told about readings that are not "connecting" too, so it learns when a stall
    // has ended by itself.
    if (!session().stuck.observe(connecting, allowed, clock().now())) co_return;
    // A renewal that returns false passes quietly. One that throws is recorded under the stage
    // "stall_repair", whose 600 s limit is counted apart from that of "renewal".
    const Future<bool> renewed = DraxoVPNProtocol::_renewCurrent(*service, false, capture);
    if (co_await renewed) log::info("DRAXO", "DRAXO: provider acknowledged the renewed profile");
  } catch (...) {
    recordRenewFailed(std::current_exception(), *service, "stall_repair", "DRAXO stall repair deferred: ");
  }
}

// Because lastSeen starts as connected, a first reading of disconnected already counts as a drop,
// while a first reading of connected reports nothing, as reportedDown is false.
void watchForAStuckTunnel() {
  Session& s = session();
  s.stuck.reset();
  // The watch begins with the session, whose start brought the tunnel up.
  s.lastSeen = ConnectionStatus::connected;
  s.reportedDown = false;
  startTimer(s.stuckTimer, kStuckWatchPeriod, [] { (void)stuckTick(); });
}

bool isRunning(const std::string& serviceId) {
  const std::optional<std::string>& running = session().serviceId;
  return running && *running == serviceId;
}

// One revision check from start to end. The policy is asked again before the backend call and
// before each renewal, since account, session or settings may change while the task waits; a
// refusal there ends the check without a renewal.
Task<> checkRevisionTask(std::string serviceId, DraxoPolicyRecoveryCapturePtr capture) {
  try {
    // _checkRevision passes no capture and gets one here. The timer tick passes the one it took
    // before its own waits, which keeps the check tied to the session the tick began in.
    if (!capture) capture = DraxoVPNProtocol::_captureOwnedPolicy(serviceId);
    const DraxoPolicyRecoveryObservationPtr observation = DraxoVPNProtocol::readPolicyRecovery(capture);
    if (!observation->allowsAutomaticRepair()) co_return;

    // 2. The warm profile of this owner.
    const Future<std::optional<DraxoCachedProfile>> loading = DraxoProfileCache::load(serviceId);
    const std::optional<DraxoCachedProfile> profile = co_await loading;
    if (!profile || !observation->allowsAutomaticRepair()) co_return;
    // A cached profile that belongs to another owner ends the check before its device id is sent
    // to the backend.
    if (profile->owner != capture->scope.owner()) co_return;

    // 3. The backend's revision for the profile's device.
    const Future<DraxoRevisionReply> asking = DraxoEndpoints::draxoRevision(serviceId, profile->deviceId);
    const DraxoRevisionReply answer = co_await asking;
    if (!observation->allowsAutomaticRepair()) co_return;
    // A function and not a stored value, so the engine is asked at the moment a renewal is about
    // to start.
    const auto connectedNow = [] {
      return engineStatus().then([](ConnectionStatus status) { return status == ConnectionStatus::connected; });
    };

    // 4. No revision kept for this service.
    if (answer.status == 404) {
      // The backend keeps no revision here, so age alone must decide. Only a personal service, or
      // any service under the offline-first policy, goes on with its warm profile; for the others
      // the check ends once the flag is cleared.
      const bool keepWarm = isPersonalDraxoService(serviceId) || OfflineFirstPolicy::enabled();
      const Future<void> marked = DraxoProfileCache::setCanary(serviceId, false, keepWarm);
      co_await marked;
      if (!keepWarm) co_return;
      // Only a profile that is usable but due for renewal goes on; with every other verdict
      // nothing is renewed from here.
      if (draxoWarmVerdict(profile, profile->keyId, profile->owner, DraxoProfileCache::wallNow()) !=
          DraxoCacheVerdict::useAndRenew) {
        co_return;
      }
      // The service may have stopped during the backend call and the cache write; the flag above
      // is stored either way, but a renewal needs the running session.
      if (!isRunning(serviceId)) co_return;
      const Future<bool> connected = connectedNow();
      if (!co_await connected || !observation->allowsAutomaticRepair()) co_return;
      const Future<bool> renewed = DraxoVPNProtocol::_renewCurrent(serviceId, false, capture);
      co_await renewed;
      co_return;
    }

    // 5-7. The backend's revision sets the canary; a profile it still matches that needs
    // no renewal ends the check.
    const std::optional<DraxoRevision> revision =
        answer.data ? DraxoRevision::fromJson(*answer.data) : std::optional<DraxoRevision>();
    // A missing body or one that does not read as a revision ends the check and leaves the canary
    // flag as it was.
    if (!revision) co_return;
    const Future<void> canaryOn = DraxoProfileCache::setCanary(serviceId, true);
    co_await canaryOn;
    const bool matches = draxoProfileMatches(*profile, *revision);
    const DraxoCacheVerdict verdict =
        draxoVerdict(profile, profile->keyId, profile->owner, DraxoProfileCache::wallNow());
    // A matching profile with verdict "use" ends here. A matching one with any other verdict keeps
    // its cache entry and goes on to the renewal, and one that does not match goes on whatever its
    // verdict, after being dropped.
    if (matches && verdict == DraxoCacheVerdict::use) co_return;

    // 8. A profile the backend no longer matches is dropped (the capture survives its own
    // invalidation).
    if (!matches) {
      // The lambda holds the observation by value, which keeps it alive while the drop runs and
      // lets the policy be asked again at that time.
      const Future<void> dropped = DraxoVPNProtocol::_invalidateOwnedPolicyCache(
          capture, [observation] { return observation->allowsAutomaticRepair(); });
      co_await dropped;
    }

    // 9-10. A session still connected renews in place, reconnecting when the revision asks.
    if (!isRunning(serviceId)) co_return;
    const Future<bool> connected = connectedNow();
    if (!co_await connected || !observation->allowsAutomaticRepair()) co_return;
    const Future<bool> renewed =
        DraxoVPNProtocol::_renewCurrent(serviceId, draxoNeedsReconnect(*profile, *revision), capture);
    const bool ok = co_await renewed;

    // 11. A changed profile that could not be renewed in place is reconnected by the
    // controller's watch, when it is installed.
    if (!ok && !matches) {
      // The policy is read anew after the refused renewal instead of trusting the earlier
      // observation. A refused renewal of a profile that still matches does not get here and is
      // left to later ticks.
      const DraxoPolicyRecoveryObservationPtr fresh = DraxoVPNProtocol::_freshPolicyAfterRefusal(capture);
      if (fresh->allowsAutomaticRepair()) {
        if (const auto& watch = DraxoVPNProtocol::serverFamilyWatch()) watch(serviceId);
      }
    }
  } catch (...) {
    log::warning("DRAXO", "DRAXO revision check deferred: " +
                           DraxoFailureReason::failureReason(std::current_exception()));
  }
}

// Asks for a reconnect and passes no capture of its own. A throw is logged and becomes false, so
// the caller's future yields a plain "not switched" instead of an error.
Task<bool> switchNodeTask(std::string serviceId) {
  try {
    const Future<bool> renewed = DraxoVPNProtocol::_renewCurrent(serviceId, true);
    co_return co_await renewed;
  } catch (...) {
    log::warning("DRAXO", "DRAXO node switch in place deferred: " +
                           DraxoFailureReason::failureReason(std::current_exception()));
  }
  co_return false;
}

}  // namespace

// Replaces whatever session was held before. Without an owned session that has a stop, or with an
// empty service id, the service is still recorded but renewalOf gives null. No timer starts here;
// that is left to _scheduleRenewal.
void DraxoVPNProtocol::_holdRunningSession(std::string serviceId, std::function<bool()> ownerCurrent,
                                           OwnedDraxoRestart ownerRestart, std::optional<OwnedSession> owned) {
  Session& s = session();
  s.serviceId = serviceId;
  s.ownerCurrent = ownerCurrent;
  s.ownerRestart = ownerRestart;
  s.owned.reset();
  s.renewalOwner.reset();
  if (owned && owned->stop && !serviceId.empty()) {
    // Built before the next line moves owned away, since the move may leave its stop empty.
    s.renewalOwner = RenewalOwner{owned->stop, ownerCurrent, ownerRestart};
    s.owned = std::make_shared<const OwnedSession>(std::move(*owned));
  }
}

// Clears only who holds the session. Timers and the renewal gate go on, so a full end goes through
// _endRunningSession.
void DraxoVPNProtocol::_releaseRunningSession() {
  Session& s = session();
  s.serviceId.reset();
  s.owned.reset();
  s.ownerCurrent = nullptr;
  s.ownerRestart = nullptr;
  s.renewalOwner.reset();
}

// Timers stop first so that no new tick begins, then the gate is invalidated for renewals under
// way, and only then is the owner let go.
void DraxoVPNProtocol::_endRunningSession() {
  _cancelSessionTimers();
  _invalidateRenewalGate();
  _releaseRunningSession();
}

// This and the accessors below return references into the live session, whose contents change with
// the next hold or release. Copy the value before a wait.
const DraxoVPNProtocol::OwnedSessionPtr& DraxoVPNProtocol::_ownedSession() { return session().owned; }

const std::function<bool()>& DraxoVPNProtocol::_sessionOwnerCurrent() { return session().ownerCurrent; }

const OwnedDraxoRestart& DraxoVPNProtocol::_ownerRestart() { return session().ownerRestart; }

const std::optional<std::string>& DraxoVPNProtocol::_sessionService() { return session().serviceId; }

DraxoRenewalGate& DraxoVPNProtocol::_renewalGate() {
  static auto* gate = new DraxoRenewalGate;  // process-wide: renewals in flight keep using it
  return *gate;
}

// The owner's test runs last, and only for the service that is running. The pointer refers to the
// session's own field and is good only until the next hold or release, so copy what is needed
// before waiting.
const DraxoVPNProtocol::RenewalOwner* DraxoVPNProtocol::renewalOf(const std::string& serviceId) {
  const Session& s = session();
  if (!s.renewalOwner || !isRunning(serviceId) || !testHolds(s.renewalOwner->isCurrent)) return nullptr;
  return &*s.renewalOwner;
}

void DraxoVPNProtocol::_forgetRenewals() {
  _endRunningSession();
  // The marks are cleared here and not in _endRunningSession, so they outlast an ordinary stop and
  // _revisionAfterStartDue can still take them into account at the next start.
  session().revisionMarks.clear();
}

// Does nothing when another service holds the session, so a late call for an old service cannot
// end the new one.
void DraxoVPNProtocol::_forgetRenewal(const std::string& serviceId) {
  if (isRunning(serviceId)) _endRunningSession();
}

// Call it after _holdRunningSession: the renewal period is derived from the held service, and the
// ticks return at once when there is none. A second call restarts all three timers with full
// periods.
void DraxoVPNProtocol::_scheduleRenewal() {
  Session& s = session();
  s.renewalTimer.cancel();
  watchForAStuckTunnel();
  startTimer(s.renewalTimer, renewalPeriodForService(s.serviceId), [] { (void)renewalTick(); });
  startTimer(s.revisionTimer, kRevisionPeriod, [] { (void)revisionTick(); });
}

// Stops later ticks, but not one already waiting for an answer; this is why the ticks check the
// session or the policy again after their waits.
void DraxoVPNProtocol::_cancelSessionTimers() {
  Session& s = session();
  s.renewalTimer.cancel();
  s.revisionTimer.cancel();
  s.stuckTimer.cancel();
  s.stuck.reset();
}

bool DraxoVPNProtocol::_renewalTimerActive() { return session().renewalTimer.isActive(); }
bool DraxoVPNProtocol::_revisionTimerActive() { return session().revisionTimer.isActive(); }
bool DraxoVPNProtocol::_stuckTimerActive() { return session().stuckTimer.isActive(); }

void DraxoVPNProtocol::_invalidateRenewalGate() { _renewalGate().invalidate(); }

void DraxoVPNProtocol::_rememberRunning(std::string serviceId, std::string envelope, json::Json payload) {
  (void)envelope;  // the record keeps the payload's facts, never the profile itself
  // Nobody waits for the record to be written, so its outcome does not hold up or fail the start.
  rememberRunningProfile(std::move(serviceId), std::move(payload)).ignore();
}

bool DraxoVPNProtocol::_revisionAfterStartDue(const std::string& serviceId) {
  return session().revisionMarks.due(serviceId, clock().now(), ClientPollPolicy::revisionAfterStart());
}

// Skips the canary question that revisionTick asks first, so this call can turn the flag on again
// after a 404 had cleared it.
Future<void> DraxoVPNProtocol::_checkRevision(std::string serviceId) {
  return checkRevisionTask(std::move(serviceId), nullptr).future();
}

Future<void> DraxoVPNProtocol::_checkRevisionUnder(std::string serviceId,
                                                   DraxoPolicyRecoveryCapturePtr originalCapture) {
  return checkRevisionTask(std::move(serviceId), std::move(originalCapture)).future();
}

// Hands out the stored function itself for the wiring to assign. It is empty until then, so
// callers must test it before calling, as checkRevisionTask does.
std::function<void(const std::string& serviceId)>& DraxoVPNProtocol::serverFamilyWatch() {
  static auto* watch = new std::function<void(const std::string&)>;  // set by the controller's wiring
  return *watch;
}

Future<bool> DraxoVPNProtocol::switchNodeInPlace(std::string serviceId) {
  return switchNodeTask(std::move(serviceId)).future();
}

}  // namespace korvel::app
