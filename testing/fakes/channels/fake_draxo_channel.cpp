#include "testing/fakes/channels/fake_draxo_channel.h"

#include <cstdio>

#include "lib/crypto/base64.h"
#include "testing/fakes/channels/call_arguments.h"

namespace korvel::testing::fakes {

namespace channels = toolkit::channels;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodResult;

namespace {

constexpr std::size_t kMaxFeaturesBytes = 16384;

// The constant answer of a notice request that the core does not serve.
constexpr const char* kUnsupportedNotice =
    R"({"schema_version":1,"supported":false,"events":[],"native_notice_producer":false})";

// The seed as the runner passes it on: bytes as standard base64, text as it is.
std::string seedOf(const RecordedCall& call) {
  const EncodableValue* v = call.argument("seed");
  if (v == nullptr) return {};
  if (const auto* bytes = v->getIf<channels::Bytes>()) return crypto::base64Encode(*bytes);
  if (const auto* text = v->getIf<std::string>()) return *text;
  return {};
}

// The operation id a stop or renewal names: "" without the key; none (after answering the
// refusal) when the value is not an operation id.
std::optional<std::string> requestedOperationId(const RecordedCall& call, const MethodResult& result,
                                                const char* refusal) {
  if (call.argument("operation_id") == nullptr) return std::string();
  const std::string* given = textArgument(call, "operation_id");
  if (given == nullptr || !FakeDraxoChannel::isOperationId(*given)) {
    result.error("OPERATION_OWNER_REQUIRED", refusal);
    return std::nullopt;
  }
  return *given;
}

std::string features(const RecordedCall& call) {
  const std::string* text = textArgument(call, "features");
  if (text == nullptr || text->size() > kMaxFeaturesBytes) return {};
  return *text;
}

}  // namespace

struct FakeDraxoChannel::Op : Operation {
  MethodResult connectResult;
  bool windowsTouched = false;
};

FakeDraxoChannel::FakeDraxoChannel(channels::BinaryMessenger& runnerEnd, FakeBridgeState& bridge)
    : ScriptedChannel(kChannel, runnerEnd), _bridge(&bridge) {}

FakeDraxoChannel::FakeDraxoChannel(channels::BinaryMessenger& runnerEnd)
    : ScriptedChannel(kChannel, runnerEnd), _bridge(&_ownBridge) {}

bool FakeDraxoChannel::isOperationId(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

const FakeDraxoChannel::Operation* FakeDraxoChannel::current() const { return _current.get(); }

int FakeDraxoChannel::phase() const {
  if (!_current) return 0;
  return (!_current->cancelled && _current->published && _current->drainedClean) ? 2 : 1;
}

bool FakeDraxoChannel::running() const { return phase() == 2 && _coreLoaded && coreState == 2; }

bool FakeDraxoChannel::answersTo(const Op& op, const std::string& requestedId) const {
  return op.runnerMade ? requestedId.empty() : op.id == requestedId;
}

ScriptedChannel::Body FakeDraxoChannel::arrive(const RecordedCall& call, const MethodResult& result) {
  const std::string& m = call.method;
  if (m == "blockNotice") return [](MethodResult r) { r.success(kUnsupportedNotice); };
  if (m == "capabilities") {
    return [](MethodResult r) {
      r.success(EncodableMap{
          {"wire_major", std::int32_t{1}}, {"packet_adapter", true}, {"owned_operations", std::int32_t{1}}});
    };
  }
  if (m == "connect") return connect(call, result);
  if (m == "disconnect") return disconnect(call, result);
  if (m == "status") return [this](MethodResult r) { r.success(status()); };
  if (m == "routeCheck") return [this](MethodResult r) { r.success(routeCheck()); };
  if (m == "adapterState") return [this](MethodResult r) { r.success(adapterState()); };
  if (m == "renew") return renew(call, result);
  if (m == "diagnostics") {
    return [this](MethodResult r) {
      EncodableList lines;
      if (_coreLoaded) {
        for (const auto& line : diagnosticLines) {
          if (!line.empty()) lines.emplace_back(line);
        }
      }
      r.success(std::move(lines));
    };
  }
  if (m == "qualityMetrics") {
    return [this](MethodResult r) {
      if (_coreLoaded && qualityMetrics && !qualityMetrics->empty()) {
        r.success(*qualityMetrics);
      } else {
        r.success(EncodableValue());
      }
    };
  }
  if (m == "clearDiagnostics") return [](MethodResult r) { r.success(true); };
  if (m == "clearBlockedEvents") {
    // The core drops its blocked history; the runner answers true with or without a core.
    return [this](MethodResult r) {
      if (_coreLoaded) blockedEvents = "[]";
      r.success(true);
    };
  }
  if (m == "blockedEvents") return [this](MethodResult r) { r.success(_coreLoaded ? blockedEvents : "[]"); };
  if (m == "appRoutesStatus") return [this](MethodResult r) { r.success(_coreLoaded ? appRoutesStatus : "off"); };
  result.notImplemented();
  return {};
}

ScriptedChannel::Body FakeDraxoChannel::connect(const RecordedCall& call, const MethodResult& result) {
  if (!hasMapArguments(call)) {
    result.error("INVALID_ARGS", "Expected map arguments");
    return {};
  }
  const std::string* profile = textArgument(call, "profile");
  const std::string* roots = textArgument(call, "trust_roots");
  if (profile == nullptr || profile->empty() || roots == nullptr || roots->empty()) {
    result.error("MISSING_ARGS", "profile and trust_roots are required");
    return {};
  }
  std::string id;
  bool runnerMade = false;
  if (call.argument("operation_id") == nullptr) {
    // The runner names the operation: milliseconds of its clock and a process-wide count.
    char made[33];
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
    std::snprintf(made, sizeof made, "%016llx%016llx", static_cast<unsigned long long>(ms),
                  static_cast<unsigned long long>(++_madeIds));
    id = made;
    runnerMade = true;
  } else {
    const std::string* given = textArgument(call, "operation_id");
    if (given == nullptr || !isOperationId(*given)) {
      result.error("OPERATION_OWNER_REQUIRED", "Expected original operation_id");
      return {};
    }
    id = *given;
  }
  if (seedOf(call).empty()) {
    result.error("MISSING_ARGS", "Original identity seed is required");
    return {};
  }
  if (coreMissing) {
    result.error("MISSING_BINARY", *coreMissing);
    return {};
  }
  _coreLoaded = true;
  if (_current || (!runnerMade && _reservedIds.count(id) != 0)) {
    result.error("OPERATION_BUSY", "Previous Windows operation has not physically drained");
    return {};
  }
  if (!runnerMade) _reservedIds.insert(id);
  auto op = std::make_shared<Op>();
  op->id = id;
  op->runnerMade = runnerMade;
  op->features = features(call);
  op->forceDraxo1 = boolArgument(call, "force_draxo1");
  op->connectCall = call.index;
  op->connectResult = result;
  _current = op;
  return [this, op](MethodResult) { runStart(op); };
}

ScriptedChannel::Body FakeDraxoChannel::disconnect(const RecordedCall& call, const MethodResult& result) {
  if (!call.arguments.isNull() && !hasMapArguments(call)) {
    result.error("OPERATION_OWNER_REQUIRED", "Expected original stop arguments");
    return {};
  }
  const std::optional<std::string> id = requestedOperationId(call, result, "Expected original operation_id");
  if (!id) return {};
  const std::string& requested = *id;
  if (_current && answersTo(*_current, requested)) {
    _current->cancelled = true;
    return [this, op = _current](MethodResult r) { drain(op, r); };
  }
  if (isOperationId(requested) && _drainedIds.count(requested) != 0) {
    result.success(true);
    return {};
  }
  result.error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner");
  return {};
}

ScriptedChannel::Body FakeDraxoChannel::renew(const RecordedCall& call, const MethodResult& result) {
  const std::string* profile = textArgument(call, "profile");
  const std::string* roots = textArgument(call, "trust_roots");
  const std::optional<std::string> requested =
      requestedOperationId(call, result, "Renew requires the original physical operation_id");
  if (!requested) return {};
  if (!_current || !answersTo(*_current, *requested) || _current->cancelled || !_current->published) {
    result.error("OPERATION_UNKNOWN", "Renew cannot borrow the current Windows owner");
    return {};
  }
  if (!_coreLoaded || profile == nullptr || profile->empty() || roots == nullptr || roots->empty()) {
    result.success(false);
    return {};
  }
  return [this, op = _current, f = features(call), force = boolArgument(call, "force_draxo1")](MethodResult r) {
    if (_current != op || op->cancelled) {
      r.error("OPERATION_UNKNOWN", "Original Windows renew admission expired");
      return;
    }
    if (renewAccepted) {
      op->features = f;
      op->forceDraxo1 = force;
    }
    r.success(renewAccepted);
  };
}

std::string FakeDraxoChannel::status() const {
  if (phase() == 1) return "connecting";
  if (!_coreLoaded) return "disconnected";
  return coreState == 2 ? "connected" : coreState == 1 ? "connecting" : "disconnected";
}

EncodableValue FakeDraxoChannel::routeCheck() const {
  const bool known = running() && _tunnelInterface != 0;
  const std::int64_t best = known ? (routeCaptured ? _tunnelInterface : _tunnelInterface + 1) : 0;
  return EncodableMap{{"known", known},
                      {"captured", known && best == _tunnelInterface},
                      {"tunnel_if", _tunnelInterface},
                      {"best_if", best}};
}

EncodableValue FakeDraxoChannel::adapterState() const {
  const bool known = running();
  return EncodableMap{{"known", known}, {"ipv4", known && adapterReady}, {"dns", known && adapterReady}};
}

void FakeDraxoChannel::runStart(const std::shared_ptr<Op>& op) {
  if (op->startEnded) return;
  op->startEnded = true;
  const MethodResult& r = op->connectResult;
  if (op->cancelled) {
    r.error("CONNECT_CANCELLED", "Original Windows operation was canceled");
    endFailedStart(op);
    return;
  }
  if (!_bridge->idle()) {
    r.error("OPERATION_BUSY", "Previous protocol still owns the adapter");
    endFailedStart(op);
    return;
  }
  switch (startOutcome.end) {
    case StartEnd::published:
      publish(*op);
      r.success(true);
      return;
    case StartEnd::failed:
      op->windowsTouched = true;
      r.error(startOutcome.code, startOutcome.message);
      endFailedStart(op);
      return;
    case StartEnd::unconfirmed:
      op->windowsTouched = true;
      op->drainedClean = false;
      r.error("OWNED_CLEANUP_UNCONFIRMED",
              startOutcome.code + ": " + startOutcome.message + "; original resources have not drained");
      return;
  }
}

void FakeDraxoChannel::publish(Op& op) {
  op.published = true;
  op.windowsTouched = true;
  _bridge->engineState = 2;
  _bridge->activeProtocol = "korvel-draxo";
  coreState = 2;
  _tunnelInterface = kTunnelInterface;
}

void FakeDraxoChannel::endFailedStart(const std::shared_ptr<Op>& op) {
  // A failed start that drained leaves the registry, unless a stop owns it meanwhile.
  if (op->windowsTouched && _bridge->activeProtocol == "korvel-draxo") _bridge->reset();
  if (_current == op && !op->cancelled && op->drainedClean) retire(op);
}

void FakeDraxoChannel::drain(const std::shared_ptr<Op>& op, const MethodResult& result) {
  // The core's stop releases a start still blocked in it.
  runStart(op);
  if (_current != op) {
    result.success(true);
    return;
  }
  if (!stopsConfirm) {
    op->drainedClean = false;
    result.error("OWNED_CLEANUP_UNCONFIRMED", "Original Windows resources remain owned and unconfirmed");
    return;
  }
  op->drainedClean = true;
  if (op->windowsTouched) {
    _bridge->reset();
    coreState = 0;
    _tunnelInterface = 0;
  }
  retire(op);
  result.success(true);
}

void FakeDraxoChannel::retire(const std::shared_ptr<Op>& op) {
  if (_current != op || !op->drainedClean) return;
  if (!op->runnerMade) _drainedIds.insert(op->id);
  _current.reset();
}

void FakeDraxoChannel::heldCallAnswered(const RecordedCall& call, const channels::MethodOutcome& answer) {
  if (call.method != "connect" || !_current || _current->connectCall != call.index || _current->startEnded) return;
  auto op = _current;
  op->startEnded = true;
  const bool* up = answer.isSuccess() ? answer.value().getIf<bool>() : nullptr;
  if (up != nullptr && *up) {
    publish(*op);
  } else {
    endFailedStart(op);
  }
}

}  // namespace korvel::testing::fakes
