// The Draxo connect's start from a warm profile: DraxoCachedStart's attempts, each a native
// start under its own owned operation, the stop of a failed attempt before the next one, and
// the network fingerprint read between attempts.

#include <utility>

#include "app/services/protocols/draxo_cached_start.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/io/net/network_interfaces.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// Every non-loopback interface with its IPv4 addresses, in the system's order: "" without
// any, none when the system cannot list them.
std::optional<std::string> readInterfaces() {
  try {
    std::string text;
    for (const toolkit::io::net::NetworkInterface& nic : toolkit::io::net::listIpv4Interfaces()) {
      std::string addresses;
      for (const auto& address : nic.ipv4) {
        // An interface with nothing but loopback addresses leaves the list empty and is dropped
        // below, so a start or stop of loopback never shows in the text.
        if (address.isLoopback()) continue;
        addresses += (addresses.empty() ? "" : ",") + address.toString();
      }
      // Two addresses A and B on eth0 give "eth0=A,B;". The system's order is kept, so the same
      // addresses listed in another order give a different text.
      if (!addresses.empty()) text += nic.name + "=" + addresses + ";";
    }
    return text;
  } catch (...) {
    return std::nullopt;
  }
}

// One instance is shared by the attempt, abort and issue callbacks of a single run, which is how
// the abort learns what the last attempt did.
struct CachedAttempts {
  DraxoWindowsNativeOperation::Ptr first;
  DraxoWindowsNativeOperation::Ptr latest;
  // Set just before an attempt publishes its stop and dispatches; cleared only by an acknowledged
  // stop.
  bool issued = false;
  int made = 0;
};

// Reports failure by throwing; a normal return means there was nothing to stop or the stop was
// acknowledged. The arguments are taken by value because the coroutine outlives the caller's
// expressions.
Task<> abortLatest(std::shared_ptr<CachedAttempts> attempts, std::function<bool()> current) {
  const DraxoWindowsNativeOperation::Ptr op = attempts->latest;
  // No operation, or one whose runner has not answered yet, counts as not owned.
  const bool owned = op && op->owned().value_or(false);
  if (!owned) {
    // An owned clean-up (this runner's) with nothing issued has nothing to stop.
    if (!attempts->issued) co_return;
    if (!current()) throw toolkit::async::StateError("DRAXO owned cleanup superseded");
  }
  if (!op || !op->connectSent()) co_return;
  const Future<bool> stopping = op->stop();
  const bool stopped = co_await stopping;
  if (!stopped) throw toolkit::async::StateError("DRAXO owned Windows cleanup not acknowledged");
  attempts->issued = false;
}

}  // namespace

std::function<Future<std::optional<std::string>>()>& DraxoVPNProtocol::networkFingerprint() {
  // Allocated once and never freed, so it stays usable during static destruction. The returned
  // reference is writable, so the reader can be replaced.
  static auto* reader = new std::function<Future<std::optional<std::string>>()>(
      [] { return toolkit::async::makeReadyFuture(readInterfaces()); });
  return *reader;
}

DraxoWindowsNativeOperation::Ptr DraxoVPNProtocol::_newOperation(std::function<bool()> current,
                                                                  std::optional<bool> owned) {
  DraxoWindowsNativeOperation::PublishStop publish;
  if (onPhysicalStart) {
    publish = [receiver = onPhysicalStart](DraxoWindowsNativeOperation::StopHandle stop) {
      receiver(makePhysicalStop(std::move(stop)));
    };
  }
  const Config& config = configuration();
  DraxoWindowsNativeOperation::Ptr op = DraxoWindowsNativeOperation::create(
      config.messenger, std::move(current), std::move(publish),
      [](const DraxoWindowsNativeOperation::Ptr& stopped) { _retireWindowsOperation(stopped, nullptr); },
      config.random);
  // A known answer spares startNativeSteps its question to the runner; with none, the operation
  // stays undecided and the question is asked there.
  if (owned) op->learnOwned(*owned);
  return op;
}

Task<std::pair<std::optional<ConnectResult>, bool>> DraxoVPNProtocol::_startCached(NativeStart first) {
  const auto attempts = std::make_shared<CachedAttempts>();
  // The operation, scope, generation and owner test must be copied out before first is moved into
  // the template below.
  attempts->first = first.windowsOperation;
  const auto scope = std::make_shared<const AccountRequestScope>(first.scope);
  const int generation = first.generation;
  // An owner test that throws counts as no longer current, so the callbacks get a plain false.
  const std::function<bool()> current = [scope, generation, owner = first.ownerTest] {
    if (!scope->isCurrent() || operationEpoch() != generation) return false;
    try {
      return !owner || owner();
    } catch (...) {
      return false;
    }
  };
  const auto template_ = std::make_shared<NativeStart>(std::move(first));

  DraxoCachedStart start;
  start.isCurrent = current;
  start.fingerprint = [] { return networkFingerprint()(); };
  start.abort = [attempts, current] { return abortLatest(attempts, current).future(); };
  start.attempt = [this, attempts, current, template_] {
    NativeStart s = *template_;
    // startNativeSteps wipes the seed of the start it is given, so each attempt gets an identity
    // built anew from the template's seed.
    s.identity = DraxoIdentity::fromSeed(template_->identity.keyId,
                                         template_->identity.seed ? *template_->identity.seed : crypto::Bytes{});
    s.identity.publicKey = template_->identity.publicKey;
    s.fromCache = true;
    // Keeps single attempts from writing native_ms; the figure for the whole run is stored after
    // it ends.
    s.recordStage = false;
    s.stillWanted = current;
    // The caller's operation serves one attempt only: made is 0 on the first call and 1 on the
    // second, which therefore creates a new operation.
    if (attempts->made++ == 0 && attempts->first) {
      s.windowsOperation = attempts->first;
    } else {
      s.windowsOperation = _newOperation(current, attempts->first ? attempts->first->owned() : std::nullopt);
    }
    // Must be set before the start begins, so that an abort finds this attempt's operation and not
    // the previous one.
    attempts->latest = s.windowsOperation;
    s.onNativeIssued = [attempts, issued = template_->onNativeIssued] {
      attempts->issued = true;
      if (issued) issued();
    };
    return _startNative(std::move(s));
  };
  if (configuration().clock) start.clock = configuration().clock;

  const Task<DraxoCachedStartOutcome> running = DraxoCachedStart::run(std::move(start));
  const DraxoCachedStartOutcome outcome = co_await running;
  // The template's seed has to last until the run is over, since a retry reads it again.
  template_->identity.wipeSeed();
  attemptFacts["native_ms"] = outcome.nativeMs;
  attemptFacts["start_attempts"] = outcome.startAttempts;
  attemptFacts["first_attempt_ms"] = outcome.firstAttemptMs;
  // A single attempt leaves draxo_cache as it was; a second one overwrites it.
  if (outcome.startAttempts > 1) attemptFacts["draxo_cache"] = "hit_retry_network";
  if (outcome.retryCause) attemptFacts["retry_cause"] = *outcome.retryCause;
  if (outcome.networkChanges > 0) attemptFacts["network_changes"] = outcome.networkChanges;
  co_return std::make_pair(outcome.result, outcome.profileSuspect);
}

}  // namespace korvel::app
