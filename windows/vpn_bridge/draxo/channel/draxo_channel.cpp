/*
 * Answers the method calls of the Draxo tunnel channel, with HandleDraxoMethodCall choosing the
 * handler by name. Queries and the bypass proxy calls are answered on the calling thread. connect,
 * disconnect and renew check their arguments here and then hand the reply to a bridge worker,
 * where an owned_draxo::Lifecycle does the work. These three meet in the operation kept in
 * bridge.draxoOperations: connect reserves it, renew borrows it once published, and disconnect
 * asks it to stop. Functions of the core may be absent, so each is checked before it is called.
 */
#include "windows/vpn_bridge/draxo/channel/draxo_channel.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "lib/crypto/base64.h"
#include "lib/crypto/secure_memory.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/bypass_proxy/bypass_proxy.h"
#include "windows/vpn_bridge/bypass_proxy/physical_link.h"
#include "windows/vpn_bridge/channel_arguments.h"
#include "windows/vpn_bridge/draxo/connect/draxo_connect.h"
#include "windows/vpn_bridge/draxo/connect/route_lookup.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/notice/block_notice_method.h"
#include "windows/vpn_bridge/draxo/notice/connect_notice.h"
#include "windows/vpn_bridge/draxo/owned_lifecycle/operation_lifecycle.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation_registry.h"
#include "windows/vpn_bridge/draxo/stop/draxo_stop.h"

namespace korvel::runner {

namespace {

namespace pw = platform::win;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodCall;
using toolkit::channels::MethodResult;

// The text under `key`; empty when absent, not text, or when there is no map.
std::string GetStringArg(const MethodCall& call, std::string_view key) {
  if (call.argumentMap() == nullptr) return {};
  const auto* value = call.argument(key);
  const auto* text = value != nullptr ? value->getIf<std::string>() : nullptr;
  return text != nullptr ? *text : std::string();
}

// Features beyond the limit are dropped whole and the call goes on without them, whereas an
// oversized profile or set of trust roots stops a connect with an error.
std::string readFeatures(const MethodCall& call) {
  std::string features = GetStringArg(call, "features");
  if (features.size() > kMaxDraxoFeaturesBytes) features.clear();
  return features;
}

// Present and not of the operation-id form: nullopt. Absent: empty.
std::optional<std::string> requestedOperationId(const MethodCall& call) {
  if (call.argumentMap() == nullptr) return std::string();
  const auto* value = call.argument("operation_id");
  // Absent and malformed must stay apart: connect makes up an id for an empty answer, while
  // nullopt is answered with an error by each caller.
  if (value == nullptr) return std::string();
  const auto* text = value->getIf<std::string>();
  if (text == nullptr || !owned_draxo::IsOwnedOperationId(*text)) return std::nullopt;
  return *text;
}

// Sixteen digits and the terminator fill the 17 bytes. Leading zeros keep the width fixed, so 255
// becomes 00000000000000ff.
std::string hex16(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The system's milliseconds since boot and a process-wide counter (the first id ends in 1).
std::string makeRunnerOperationId(const VpnBridge& bridge) {
  // The counter keeps two ids apart that are made within the same millisecond. At 5000 ms the
  // first id is 0000000000001388 followed by 0000000000000001, 32 characters in all.
  static std::atomic<std::uint64_t> counter{0};
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(bridge.clock.now().time_since_epoch());
  return hex16(static_cast<std::uint64_t>(ticks.count())) + hex16(++counter);
}

BridgeResult replyOf(VpnBridge& bridge, const MethodCall& call, MethodResult result) {
  return BridgeResult(std::move(result), bridge.log, call.method);
}

EncodableValue capabilities() {
  return EncodableMap{{EncodableValue("wire_major"), EncodableValue(std::int32_t{1})},
                      {EncodableValue("packet_adapter"), EncodableValue(true)},
                      {EncodableValue("owned_operations"), EncodableValue(std::int32_t{1})}};
}

// A core without the isRunning export counts as not running.
bool coreTunnelRunning(const VpnBridge& bridge) {
  const DraxoCoreBinding& core = bridge.draxoCore;
  return DraxoCoreHas(core, core.isRunning) && core.isRunning() != 0;
}

// Tells whether traffic to the probe address would leave through the tunnel, by comparing the
// tunnel's interface index with the one the system would choose. With tunnel 12 and best 12 the
// answer is captured; with best 7 it is known but not captured. Outside phase 2, or with the core
// stopped, no lookup is made and known stays false, though tunnel_if is still reported.
EncodableValue routeCheck(VpnBridge& bridge) {
  const std::uint32_t tunnel = bridge.draxoTunnel.tunnelInterfaceIndex.load();
  std::uint32_t best = 0;
  bool known = false;
  if (owned_draxo::OwnedOperationPhase(bridge.draxoOperations) == 2 && coreTunnelRunning(bridge)) {
    best = BestInterfaceForIpv4(bridge.ip, kCaptureProbeAddress);
    // 0 stands for no interface on either side. Without this check two zeros would compare equal
    // and read as captured.
    known = tunnel != 0 && best != 0;
  }
  // The indexes are unsigned 32-bit values and are sent as 64-bit ones, so that a large index does
  // not turn negative.
  return EncodableMap{{EncodableValue("known"), EncodableValue(known)},
                      {EncodableValue("captured"), EncodableValue(known && tunnel == best)},
                      {EncodableValue("tunnel_if"), EncodableValue(static_cast<std::int64_t>(tunnel))},
                      {EncodableValue("best_if"), EncodableValue(static_cast<std::int64_t>(best))}};
}

// While known is false the other two fields carry no information, and adapterState reports them as
// false.
struct AdapterAddressState {
  bool known = false;
  bool hasIpv4 = false;
  bool hasDns = false;
};

AdapterAddressState readAdapterAddressState(pw::IpHelperPort& ip, pw::InterfaceLuid luid) {
  const auto adapters = ip.adapterAddresses(std::nullopt);
  // A failed listing and an adapter missing from the list give the same answer, with known false.
  if (!adapters.ok()) return {};
  // Windows gives an interface a 169.254 address by itself when it has no other, so such an
  // address does not show that the tunnel's own one has been set.
  const auto linkLocal = pw::IpPrefix{*netstack::IpAddress::parse("169.254.0.0"), 16};
  for (const auto& adapter : adapters.value) {
    if (adapter.luid != luid) continue;
    AdapterAddressState state{.known = true};
    for (const auto& unicast : adapter.unicastAddresses) {
      if (unicast.address.isV4() && !linkLocal.contains(unicast.address)) state.hasIpv4 = true;
    }
    for (const auto& server : adapter.dnsServers) {
      // Only IPv4 servers count here, so an adapter with nothing but IPv6 DNS servers reports dns
      // as false.
      if (server.isV4()) state.hasDns = true;
    }
    return state;
  }
  return {};
}

EncodableValue adapterState(VpnBridge& bridge) {
  AdapterAddressState state;
  const pw::InterfaceLuid luid = bridge.draxoTunnel.tunnelAdapterLuid.load();
  // The LUID is read once, before the checks, so the value compared with 0 is the same one that is
  // looked up. 0 means that no tunnel adapter is recorded.
  if (owned_draxo::OwnedOperationPhase(bridge.draxoOperations) == 2 && coreTunnelRunning(bridge) && luid != 0) {
    state = readAdapterAddressState(bridge.ip, luid);
  }
  return EncodableMap{{EncodableValue("known"), EncodableValue(state.known)},
                      {EncodableValue("ipv4"), EncodableValue(state.known && state.hasIpv4)},
                      {EncodableValue("dns"), EncodableValue(state.known && state.hasDns)}};
}

// "connecting" while an operation starts or has not drained; else the core's connect state,
// flushing the resolver cache on an observed step from connecting to connected.
EncodableValue status(VpnBridge& bridge) {
  // Comes before the core is asked, so the core's state is neither read nor recorded during this
  // phase.
  if (owned_draxo::OwnedOperationPhase(bridge.draxoOperations) == 1) return EncodableValue("connecting");
  const DraxoCoreBinding& core = bridge.draxoCore;
  if (DraxoCoreHas(core, core.state)) {
    const int state = core.state();
    // The previous state has to be compared before the store below overwrites it. If successive
    // calls see 1, 1, 2, 2, the cache is flushed once, at the first 2.
    if (state == 2 && bridge.observedDraxoState.load() == 1) bridge.dns.flushResolverCache();
    bridge.observedDraxoState.store(state);
    switch (state) {
      case 2:
        return EncodableValue("connected");
      case 1:
        return EncodableValue("connecting");
      default:
        return EncodableValue("disconnected");
    }
  }
  // Fallback for a core without the state export. isRunning knows only two answers, so
  // "connecting" cannot come from here.
  if (DraxoCoreHas(core, core.isRunning)) {
    return EncodableValue(core.isRunning() != 0 ? "connected" : "disconnected");
  }
  return EncodableValue("disconnected");
}

// The core's diagnostic journal, one entry a line; empty lines are left out.
EncodableValue diagnostics(const VpnBridge& bridge) {
  const DraxoCoreBinding& core = bridge.draxoCore;
  EncodableList lines;
  if (!DraxoCoreHas(core, core.diagnostics)) return EncodableValue(lines);
  const std::string journal = TakeCoreText(core, core.diagnostics()).value_or(std::string());
  std::size_t begin = 0;
  // For "a\n\nb" the rounds yield "a", then an empty line that is skipped, then "b". A last line
  // without a line break ends at the journal's size, and begin then moves past that size, which
  // ends the loop.
  while (begin <= journal.size()) {
    std::size_t end = journal.find('\n', begin);
    if (end == std::string::npos) end = journal.size();
    if (end > begin) lines.emplace_back(journal.substr(begin, end - begin));
    begin = end + 1;
  }
  return EncodableValue(lines);
}

// A missing export, a missing text and an empty text are all answered with a null value, so the
// caller has one case to handle for no metrics.
EncodableValue qualityMetrics(const VpnBridge& bridge) {
  const DraxoCoreBinding& core = bridge.draxoCore;
  if (!DraxoCoreHas(core, core.qualityMetrics)) return EncodableValue();
  auto text = TakeCoreText(core, core.qualityMetrics());
  if (!text || text->empty()) return EncodableValue();
  return EncodableValue(std::move(*text));
}

// A text query of the core, or `fallback` without the core, its export or a text.
EncodableValue coreText(const VpnBridge& bridge, DraxoCoreSlots::TextResult (*query)(), const char* fallback) {
  // The fallback stands in only for a missing text. An empty text from the core is passed on as it
  // is, unlike in qualityMetrics.
  if (!DraxoCoreHas(bridge.draxoCore, query)) return EncodableValue(fallback);
  auto text = TakeCoreText(bridge.draxoCore, query());
  return EncodableValue(text ? std::move(*text) : std::string(fallback));
}

// Without the export nothing happens, and the handlers that use this answer true all the same.
void clearIn(const VpnBridge& bridge, void (*clear)()) {
  if (DraxoCoreHas(bridge.draxoCore, clear)) clear();
}

// The order of the steps matters. Arguments are checked first, then the core is loaded, and only
// then is the operation reserved, so a refused request leaves no reservation behind. Once the
// reservation is made there is no early return: the operation always goes to the worker, and a
// return added in between would leave it reserved.
void connect(VpnBridge& bridge, const MethodCall& call, MethodResult result) {
  BridgeResult reply = replyOf(bridge, call, result);
  if (call.argumentMap() == nullptr) {
    reply.error(channel_error::kExpectedMapArguments);
    return;
  }
  // Shared because the worker's function outlives this call. Copies of that function then refer to
  // one request, and so to one copy of the seed.
  auto request = std::make_shared<DraxoStartRequest>();
  request->profile = GetStringArg(call, "profile");
  std::optional<std::string> seed = GetSeedArg(call);
  // Only remembered here. The error is given further down, so a missing profile, oversized texts
  // or a malformed id are reported ahead of an oversized seed.
  const bool seedTooLarge = !seed;
  if (seed) {
    // The request wipes its copy when it goes; this one goes now.
    request->seed = *seed;
    crypto::secureZero(*seed);
  }
  request->trustRoots = GetStringArg(call, "trust_roots");
  // GetStringArg answers empty for an absent key and for a value that is not text, so both end
  // here too.
  if (request->profile.empty() || request->trustRoots.empty()) {
    reply.error(channel_error::kProfileAndRootsRequired);
    return;
  }
  if (request->profile.size() > kMaxDraxoProfileBytes || request->trustRoots.size() > kMaxDraxoTrustRootsBytes) {
    reply.error(channel_error::kDraxoArgumentsTooLarge);
    return;
  }
  request->features = readFeatures(call);
  request->forceDraxo1 = GetBoolArg(call, "force_draxo1");
  const auto requested = requestedOperationId(call);
  if (!requested) {
    reply.error(channel_error::kExpectedOperationId);
    return;
  }
  const bool runnerMade = requested->empty();
  const std::string id = runnerMade ? makeRunnerOperationId(bridge) : *requested;
  if (seedTooLarge) {
    reply.error(channel_error::kDraxoArgumentsTooLarge);
    return;
  }
  // Covers an absent seed, a value of the wrong type and a seed of zero bytes, since all of them
  // arrive as an empty string.
  if (request->seed.empty()) {
    reply.error(channel_error::kSeedRequired);
    return;
  }
  std::string loadError;
  // Loading comes before the reservation, so a core that cannot be loaded leaves no operation to
  // undo.
  if (!LoadDraxoCore(bridge, loadError)) {
    reply.error(ChannelErrorCode::missingBinary, loadError);
    return;
  }
  const owned_draxo::OperationPtr operation = owned_draxo::BeginOwnedOperation(bridge.draxoOperations, id, runnerMade);
  if (!operation) {
    reply.error(channel_error::kOperationBusy);
    return;
  }

  // The application routes go to the core before the start; a usable notice configuration
  // binds its owner to this operation and goes with the reservation.
  SendAppRoutesToCore(bridge, *call.argumentMap());
  request->noticeConfiguration = BindBlockNoticeOwner(bridge, *call.argumentMap(), operation);

  // Both functions hold the operation by value but the bridge by reference, so the bridge has to
  // outlive the queued work. The second one ends the reservation through abandon() instead of
  // start().
  RunOnBridgeWorker(
      bridge, std::move(reply),
      [&bridge, request, operation](BridgeResult r) { owned_draxo::Lifecycle(bridge, operation).start(*request, r); },
      [&bridge, operation] { owned_draxo::Lifecycle(bridge, operation).abandon(); });
}

void disconnect(VpnBridge& bridge, const MethodCall& call, MethodResult result) {
  BridgeResult reply = replyOf(bridge, call, result);
  // A call without arguments is a valid stop that names no operation. Arguments of another shape
  // are refused, so that a malformed request does not pass for such a stop.
  if (!call.arguments.isNull() && call.argumentMap() == nullptr) {
    reply.error(channel_error::kExpectedStopArguments);
    return;
  }
  const auto requested = requestedOperationId(call);
  if (!requested) {
    reply.error(channel_error::kExpectedOperationId);
    return;
  }
  const bool moving = GetBoolArg(call, "moving");
  // There are three outcomes: an operation that can be stopped is drained by a worker, an id that
  // has already drained is answered with true, and anything else is an error. Repeating a stop for
  // a drained id is therefore harmless.
  if (auto operation = owned_draxo::RequestOwnedOperationStop(bridge.draxoOperations, *requested)) {
    // Stored before the drain is queued, so that the drain finds the value of this request.
    operation->moving.store(moving);
    // In the stop lane: the tunnel lane's threads may all be waiting for the engine lock
    // that the start this stop ends is holding.
    RunOnBridgeStopWorker(bridge, std::move(reply),
                          [&bridge, operation](BridgeResult r) { owned_draxo::Lifecycle(bridge, operation).drain(r); });
    return;
  }
  // Read once on this thread and passed by value, so the worker below answers with what was true
  // when the call came in.
  const bool drained = owned_draxo::IsDrainedOperationId(bridge.draxoOperations, *requested);
  if (!moving && bridge.draxoTunnel.heldAdapterLuid.load() != 0) {
    // Nothing runs, but a moved tunnel's place is held: a stop without a move gives it up.
    RunOnBridgeStopWorker(bridge, std::move(reply), [&bridge, drained](BridgeResult r) {
      {
        // The inner block releases the engine lock before the reply is sent.
        std::lock_guard engine(bridge.engineLock);
        GiveUpHeldDraxoPlace(bridge);
      }
      // Giving up the held place does not change the answer: an id that has not drained still gets
      // the error, even though the place is gone.
      if (drained) {
        r.success(EncodableValue(true));
      } else {
        r.error(channel_error::kStopCannotBorrow);
      }
    });
    return;
  }
  if (drained) {
    reply.success(EncodableValue(true));
    return;
  }
  reply.error(channel_error::kStopCannotBorrow);
}

void renew(VpnBridge& bridge, const MethodCall& call, MethodResult result) {
  BridgeResult reply = replyOf(bridge, call, result);
  owned_draxo::RenewRequest request{.profile = GetStringArg(call, "profile"),
                                    .trustRoots = GetStringArg(call, "trust_roots")};
  const auto requested = requestedOperationId(call);
  if (!requested) {
    reply.error(channel_error::kRenewRequiresId);
    return;
  }
  // Borrows an operation that an earlier connect reserved. A renewal does not create one, so an id
  // without a published operation is an error.
  auto operation = owned_draxo::FindPublishedOwnedOperation(bridge.draxoOperations, *requested);
  if (!operation) {
    reply.error(channel_error::kRenewCannotBorrow);
    return;
  }
  // From here on a renewal that cannot be done is answered with false, not with an error. The
  // limits are those of connect, where exceeding them is an error.
  const bool usable = bridge.draxoCore.draxoCoreModule.has_value() && bridge.draxoCore.renewOwned != nullptr &&
                      !request.profile.empty() && !request.trustRoots.empty() &&
                      request.profile.size() <= kMaxDraxoProfileBytes &&
                      request.trustRoots.size() <= kMaxDraxoTrustRootsBytes;
  if (!usable) {
    reply.success(EncodableValue(false));
    return;
  }
  request.features = readFeatures(call);
  request.forceDraxo1 = GetBoolArg(call, "force_draxo1");
  // The request moves into the worker's function, which keeps its texts alive after this call
  // returns. No abandon function is given, unlike in connect: the operation was already published
  // before this call.
  RunOnBridgeWorker(bridge, std::move(reply),
                    [&bridge, request = std::move(request), operation](BridgeResult r) {
                      owned_draxo::Lifecycle(bridge, operation).renew(request, r);
                    });
}

}  // namespace

// nullopt means too large, while an empty string means absent, empty or of the wrong type; connect
// answers the two with different errors. The limit applies to the raw bytes, before encoding: 32
// bytes become 44 characters. Text is encoded byte by byte and not read as base64, so "abc"
// becomes "YWJj".
std::optional<std::string> GetSeedArg(const MethodCall& call) {
  if (call.argumentMap() == nullptr) return std::string();
  const auto* value = call.argument("seed");
  if (value == nullptr) return std::string();
  if (const auto* bytes = value->getIf<toolkit::channels::Bytes>()) {
    if (bytes->size() > kMaxDraxoSeedBytes) return std::nullopt;
    return crypto::base64Encode(*bytes);
  }
  if (const auto* text = value->getIf<std::string>()) {
    if (text->size() > kMaxDraxoSeedBytes) return std::nullopt;
    return crypto::base64Encode(crypto::asBytes(*text));
  }
  return std::string();
}

namespace {

// The allowed hosts of a start; none when the list is of the wrong shape or beyond its bounds.
std::optional<std::vector<std::string>> bypassHostsOf(const EncodableValue& value) {
  const auto* list = value.getIf<EncodableList>();
  if (list == nullptr || list->size() > kMaxBypassHosts) return std::nullopt;
  std::vector<std::string> hosts;
  for (const EncodableValue& entry : *list) {
    const auto* host = entry.getIf<std::string>();
    // One bad entry refuses the whole list, so a start never runs with part of the hosts asked
    // for. An empty list passes and gives no hosts, and duplicates are kept.
    if (host == nullptr || host->empty() || host->size() > kMaxBypassHostBytes) return std::nullopt;
    hosts.push_back(*host);
  }
  return hosts;
}

// A new proxy (with new credentials) replaces one that still runs.
void bypassProxyStart(VpnBridge& bridge, const MethodCall& call, MethodResult result) {
  if (call.argumentMap() == nullptr) {
    AnswerChannelError(result, channel_error::kExpectedMapArguments);
    return;
  }
  const EncodableValue* listed = call.argument("hosts");
  if (listed == nullptr) {
    AnswerChannelError(result, channel_error::kBypassHostsRequired);
    return;
  }
  std::optional<std::vector<std::string>> hosts = bypassHostsOf(*listed);
  if (!hosts) {
    AnswerChannelError(result, channel_error::kBypassHostsInvalid);
    return;
  }
  // The old proxy goes before the new one is tried, so a failure from here on leaves none running.
  // A call refused above for its arguments leaves the old one in place.
  bridge.bypassProxy.reset();
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  // A thread without a current executor gets the same error as a machine without a physical link,
  // because the proxy needs both.
  if (executor == nullptr || !bypass::PhysicalLinkIndex()) {
    AnswerChannelError(result, channel_error::kBypassNoPhysicalNetwork);
    return;
  }
  try {
    // The link is passed as a function and not as the index just found, so the proxy can ask for
    // it again. If start throws, nothing is assigned and bridge.bypassProxy stays empty after the
    // reset above.
    bridge.bypassProxy = bypass::BypassProxy::start(
        {.executor = executor, .hosts = std::move(*hosts), .physicalLink = bypass::PhysicalLinkIndex});
  } catch (const std::exception& error) {
    AnswerChannelError(result, ChannelErrorCode::bypassUnavailable, error.what());
    return;
  }
  const bypass::BypassProxy& proxy = *bridge.bypassProxy;
  result.success(EncodableMap{{EncodableValue("port"), EncodableValue(static_cast<std::int32_t>(proxy.port()))},
                              {EncodableValue("user"), EncodableValue(proxy.user())},
                              {EncodableValue("secret"), EncodableValue(proxy.secret())}});
}

// Answers true whether or not a proxy was running, so it may be repeated.
void bypassProxyStop(VpnBridge& bridge, MethodResult result) {
  bridge.bypassProxy.reset();
  result.success(EncodableValue(true));
}

}  // namespace

// Handlers that may answer later take over the result and must reply themselves; the other
// branches answer here. Names are compared exactly, including case, and an unknown one is answered
// as not implemented. A new method needs its own branch before the last else.
void HandleDraxoMethodCall(VpnBridge& bridge, const MethodCall& call, MethodResult result) {
  const auto& method = call.method;
  if (method == "blockNotice") {
    HandleDraxoBlockNotice(bridge, call, std::move(result));
  } else if (method == "capabilities") {
    result.success(capabilities());
  } else if (method == "connect") {
    connect(bridge, call, std::move(result));
  } else if (method == "disconnect") {
    disconnect(bridge, call, std::move(result));
  } else if (method == "status") {
    result.success(status(bridge));
  } else if (method == "routeCheck") {
    result.success(routeCheck(bridge));
  } else if (method == "adapterState") {
    result.success(adapterState(bridge));
  } else if (method == "renew") {
    renew(bridge, call, std::move(result));
  } else if (method == "diagnostics") {
    result.success(diagnostics(bridge));
  } else if (method == "qualityMetrics") {
    result.success(qualityMetrics(bridge));
  } else if (method == "clearDiagnostics") {
    clearIn(bridge, bridge.draxoCore.clearDiagnostics);
    result.success(EncodableValue(true));
  } else if (method == "blockedEvents") {
    // Without the core or its export the caller still gets a text: "[]" here and "off" for the
    // application routes.
    result.success(coreText(bridge, bridge.draxoCore.blockedEvents, "[]"));
  } else if (method == "appRoutesStatus") {
    result.success(coreText(bridge, bridge.draxoCore.appRoutesStatus, "off"));
  } else if (method == "bypassProxyStart") {
    bypassProxyStart(bridge, call, std::move(result));
  } else if (method == "bypassProxyStop") {
    bypassProxyStop(bridge, std::move(result));
  } else if (method == "clearBlockedEvents") {
    clearIn(bridge, bridge.draxoCore.clearBlockedEvents);
    result.success(EncodableValue(true));
  } else {
    result.notImplemented();
  }
}

}  // namespace korvel::runner
