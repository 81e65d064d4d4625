// The native start of a Draxo tunnel: one verified envelope handed to the runner's "connect"
// as one owned operation, with the checks between the steps that keep a start that is no
// longer wanted from reaching the runner, and the bookkeeping of a started tunnel.

#include <chrono>
#include <exception>
#include <utility>

#include "app/services/api/client_identity.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/draxo/failure/draxo_start_failure.h"
#include "app/services/draxo/native/windows_local_dns.h"
#include "app/services/protocols/draxo_runner_capabilities.h"
#include "app/services/protocols/draxo_trust_roots.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/json/members.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace channels = toolkit::channels;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

bool holds(const std::function<bool()>& test) {
  if (!test) return true;
  try {
    return test();
  } catch (...) {
    return false;
  }
}

const time::Clock& clockOf(const DraxoVPNProtocol::Config& config) {
  return config.clock ? *config.clock : time::SystemClock::instance();
}

std::int64_t wholeMillis(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// Whether the runner names operations, for a start that nobody told: asked here only when
// the caller (a connect, a renewal) did not already learn it from its own one question.
Task<bool> runnerNamesOperations(channels::BinaryMessenger* messenger) {
  const Task<std::optional<channels::MethodOutcome>> asked = askDraxoRunnerCapabilities(messenger);
  const std::optional<DraxoRunnerCapabilities> caps = draxoRunnerCapabilitiesOf(co_await asked);
  co_return caps && caps->ownedOperations;
}

// Wipes the start's seed on every way out; the request's own copy is wiped as soon as the
// request is handed to the channel.
struct SeedWipe {
  DraxoIdentity identity;
  ~SeedWipe() {
    if (identity.seed) identity.wipeSeed();
  }
};

ConnectResult superseded(std::optional<std::string> detail = std::nullopt) {
  return ConnectResult{ConnectResultReason::superseded, std::move(detail)};
}

}  // namespace

ConnectResult DraxoVPNProtocol::nativeStartFailureOf(const channels::ChannelError& error, time::Duration elapsed) {
  return DraxoStartFailure::nativeStartFailure(error, elapsed, estimatedClockSkew());
}

ConnectResult DraxoVPNProtocol::nativeRefusalOf(time::Duration elapsed) {
  return DraxoStartFailure::nativeRefusal(elapsed);
}

Future<std::optional<ConnectResult>> DraxoVPNProtocol::_startNative(NativeStart start) {
  return startNativeSteps(std::move(start)).future();
}

Task<std::optional<ConnectResult>> DraxoVPNProtocol::startNativeSteps(NativeStart start) {
  const SeedWipe wipe{start.identity};
  const Config& config = configuration();
  if (config.messenger == nullptr) throw toolkit::async::StateError("DRAXO native start without the runner's channel");
  channels::BinaryMessenger* messenger = config.messenger;
  const time::Clock& clock = clockOf(config);
  const NativeStartParts parts = config.native;
  const std::string service = serviceId.value_or("");

  // 1. The base test (this attempt still owns the native session) and the current test (and
  // its operation was not stopped, and every named condition still holds).
  const auto scope = std::make_shared<const AccountRequestScope>(start.scope);
  const int generation = start.generation;
  std::function<bool()> base = [scope, generation, owner = start.ownerTest] {
    return scope->isCurrent() && operationEpoch() == generation && holds(owner);
  };

  // 2. The operation this start runs under.
  if (!start.windowsOperation) {
    DraxoWindowsNativeOperation::PublishStop publish;
    if (onPhysicalStart) {
      publish = [receiver = onPhysicalStart](DraxoWindowsNativeOperation::StopHandle stop) {
        receiver(makePhysicalStop(std::move(stop)));
      };
    }
    start.windowsOperation = DraxoWindowsNativeOperation::create(
        messenger, base, std::move(publish),
        [](const DraxoWindowsNativeOperation::Ptr& op) { _retireWindowsOperation(op, nullptr); }, config.random);
  }
  const DraxoWindowsNativeOperation::Ptr op = start.windowsOperation;
  windowsOperation = op;
  auto authority = std::make_shared<DraxoPolicyRecoveryObservationPtr>(start.policyAuthority);
  const std::function<bool()> current = [base, op, wanted = start.stillWanted, capture = start.policyCapture,
                                         authority] {
    return base() && !op->stopRequested() && holds(wanted) && (!capture || capture->isCurrent()) &&
           (!*authority || (*authority)->allowsAutomaticRepair());
  };

  // 3-4. Whether the runner names its operations.
  if (!current()) co_return superseded();
  if (!op->owned()) {
    const bool named = co_await runnerNamesOperations(messenger);
    op->learnOwned(named);
    if (!current()) co_return superseded();
  }
  const bool owned = op->owned().value_or(false);

  // 5-6. The enrollment key is noted and the saved routing must hold.
  const std::optional<std::string> enrollment = _enrollmentKey(service);
  const Future<bool> routingOk = routingSatisfiesSave(service, start.envelope, start.payload);
  if (!co_await routingOk) co_return ConnectResult{ConnectResultReason::invalidConfig, kSavedRoutingNotApplied};

  // 7. The start options.
  if (!current()) co_return superseded(kSupersededByNewer);
  channels::EncodableMap options;
  const std::optional<std::string> deviceId = json::textMember(start.payload, "device_id");
  try {
    if (!service.empty() && deviceId) {
      if (parts.prepareStartOptions) {
        const Future<channels::EncodableMap> prepared = parts.prepareStartOptions(service, *deviceId);
        options = co_await prepared;
      }
      const Future<channels::EncodableMap> withLocalDns =
          WindowsLocalDns::startOptions(std::move(options), *scope, start.payload);
      options = co_await withLocalDns;
    }
  } catch (const AccountRequestSuperseded&) {
    co_return superseded(kCutBeforeBridge);
  }
  if (!current() || _enrollmentKey(service) != enrollment || !holds(start.stillWanted)) {
    co_return superseded(kCutBeforeBridge);
  }

  // 8. The policy recovery is read again before dispatch.
  if (start.policyCapture) {
    *authority = readPolicyRecovery(start.policyCapture);
    if (!current()) co_return superseded(kRecoveryChangedBeforeDispatch);
  }

  // 9. The notice start of this start.
  // The enrollment key is not part of it: the tunnel's own profile is cached once it is up,
  // which moves the key while this very start runs on.
  const std::function<bool()> noticeTest = [scope, generation, owner = start.ownerTest, op] {
    return scope->isCurrent() && operationEpoch() == generation && holds(owner) && !op->stopRequested();
  };
  const BlockedOsStartPtr notice = BlockedOsNotifications::prepare(*scope, noticeTest, start.envelope, service);
  blockedStart = notice;
  op->keepBlockedStart(notice);
  const time::MonoTime startedAt = clock.now();
  const bool recordStage = start.recordStage;
  auto noteNative = [&] {
    if (recordStage) attemptFacts["native_ms"] = wholeMillis(clock.now() - startedAt);
  };
  auto giveUp = [&](ConnectResult result) {
    BlockedOsNotifications::retire(notice);
    noteNative();
    return result;
  };

  // 10. Issue, publish the stop, dispatch.
  if (!current()) co_return giveUp(superseded());
  if (start.onNativeIssued) start.onNativeIssued();
  if (!current()) co_return giveUp(superseded());
  if (owned) {
    try {
      op->publishBeforeDispatch();
    } catch (...) {
      BlockedOsNotifications::retire(notice);
      noteNative();
      throw;
    }
  }
  if (!current()) co_return giveUp(superseded());

  std::optional<channels::MethodOutcome> answer;
  try {
    op->beginDispatch();
    if (notice) notice->markHandedToRunner();
    channels::EncodableMap request;
    if (notice) request.set("block_notice_configuration", notice->configuration());
    if (owned) request.set("operation_id", op->operationId());
    request.set("profile", parts.stripLeaseTicket ? parts.stripLeaseTicket(start.envelope) : start.envelope);
    request.set("seed", channels::Bytes(start.identity.seed ? *start.identity.seed : crypto::Bytes{}));
    request.set("key_id", start.identity.keyId);
    if (!appRouteExits.empty()) {
      channels::EncodableMap routes;
      for (const auto& [program, exit] : appRouteExits) routes.set(program, exit);
      request.set("app_routes", std::move(routes));
    }
    request.set("trust_roots", std::string(kDraxoTrustRoots));
    if (start.fromCache) request.set("profile_store", "external");
    if (!service.empty()) {
      request.set("service_id", service);
      request.set("api_bases", DraxoVPNProtocol::apiBasesArgument());
      if (!ClientIdentity::version().empty()) request.set("client_version", ClientIdentity::version());
    }
    for (const auto& [key, value] : options) request.set(key, value);

    const channels::MethodChannel channel(kChannel, *messenger);
    const Future<channels::MethodOutcome> call = channel.invokeMethod("connect", std::move(request));
    start.identity.wipeSeed();  // the channel has its own copy now
    op->keepConnectCall(call);
    answer = co_await call;
    answer->valueOrThrow(kChannel, "connect");
  } catch (const channels::ChannelError& error) {
    // 11. A failed dispatch retires the notice and maps the channel error.
    BlockedOsNotifications::retire(notice);
    noteNative();
    if (op->cancelledBeforeDispatch()) throw;
    if (!current()) co_return superseded();
    const time::Duration elapsed = clock.now() - startedAt;
    co_return parts.nativeStartFailure ? parts.nativeStartFailure(error, elapsed) : nativeStartFailureOf(error, elapsed);
  } catch (...) {
    BlockedOsNotifications::retire(notice);
    noteNative();
    throw;
  }

  // 12-14. A superseded or refused answer retires the notice.
  noteNative();
  const time::Duration elapsed = clock.now() - startedAt;
  if (!current()) {
    BlockedOsNotifications::retire(notice);
    co_return superseded(kSupersededByNewer);
  }
  const channels::EncodableValue& up = answer->value();
  if (!up.is<bool>() || !up.get<bool>()) {
    BlockedOsNotifications::retire(notice);
    co_return parts.nativeRefusal ? parts.nativeRefusal(elapsed) : nativeRefusalOf(elapsed);
  }

  // 15. The tunnel is up.
  BlockedOsNotifications::didReady(notice);
  const std::optional<std::string> routingDigest = json::textMember(start.payload, "routing_sha256");
  const auto appCount = static_cast<std::int64_t>(excludedApps.size() + appRouteExits.size());
  splitSummary =
      DraxoSplitSummary::compute(config.workers, appCount, start.envelope, routingDigest && !routingDigest->empty());
  if (!service.empty()) {
    _recordWindowsOperation(WindowsOperationRecord{*scope, generation, op, service});
    const auto credential = start.payload.is_object() ? start.payload.find("credential") : start.payload.end();
    if (credential != start.payload.end() && credential->is_object() && json::textMember(*credential, "key_id") &&
        json::textMember(*credential, "public_key")) {
      DraxoPolicyRecoveryObservation::publish(service);
    }
  }
  co_return std::nullopt;
}

}  // namespace korvel::app
