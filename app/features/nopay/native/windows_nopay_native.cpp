#include "app/features/nopay/native/windows_nopay_native.h"

#include <utility>

#include "app/features/nopay/native/nopay_state_poller.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/protocols/draxo_trust_roots.h"
#include "lib/crypto/hex.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace channels = toolkit::channels;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr std::size_t kOperationIdBytes = 16;

// Wipes the identity's seed on every way out of a start.
struct SeedWipe {
  explicit SeedWipe(DraxoIdentity loaded) : identity(std::move(loaded)) {}
  SeedWipe(const SeedWipe&) = delete;
  SeedWipe& operator=(const SeedWipe&) = delete;
  ~SeedWipe() {
    if (identity.seed) identity.wipeSeed();
  }
  DraxoIdentity identity;
};

NopayNativeException cancelled() { return NopayNativeException(NopayNativeException::kConnectCancelled); }

}  // namespace

WindowsNopayNative::IdentityLoader WindowsNopayNative::storeIdentity() {
  return [] { return DraxoIdentityStore::load(kIdentityOwner, DraxoIdentityLoadOptions{.adoptLegacy = false}); };
}

WindowsNopayNative::WindowsNopayNative(toolkit::async::Executor& executor, channels::BinaryMessenger& messenger)
    : WindowsNopayNative(executor, messenger, Parts{}) {}

WindowsNopayNative::WindowsNopayNative(toolkit::async::Executor& executor, channels::BinaryMessenger& messenger,
                                       Parts parts)
    : _executor(executor),
      _messenger(messenger),
      _parts(std::move(parts)),
      _poller(std::make_unique<detail::NopayStatePoller>(executor, [this] { return pollState().future(); })) {}

WindowsNopayNative::~WindowsNopayNative() = default;

std::string WindowsNopayNative::freshOperationId() {
  crypto::RandomSource& random = _parts.random ? *_parts.random : crypto::defaultRandomSource();
  return crypto::hexEncode(random.bytes(kOperationIdBytes));
}

void WindowsNopayNative::emit(bool connected) { _poller->emit(NopayTunnelStateChanged{connected}); }

toolkit::async::Stream<NopayTunnelEvent> WindowsNopayNative::tunnelEvents() { return _poller->stream(); }

Future<std::optional<bool>> WindowsNopayNative::hasVpnTransport() {
  return toolkit::async::makeReadyFuture(std::optional<bool>());
}

Future<void> WindowsNopayNative::startTrial(std::string envelopeJson, NopayMode) {
  // The runner takes its mode from the signed profile itself.
  return runStart(std::move(envelopeJson)).future();
}

Task<void> WindowsNopayNative::runStart(std::string envelopeJson) {
  const std::uint64_t g = ++_generation;
  if (_active) {
    const Task<void> ended = end();
    co_await ended;
  }
  if (_generation != g) throw cancelled();

  const Future<DraxoIdentity> loading = _parts.identity();
  const SeedWipe wipe{co_await loading};
  if (_generation != g) throw cancelled();

  _operationId = freshOperationId();
  _active = true;

  channels::EncodableMap args;
  args.set("profile", std::move(envelopeJson));
  args.set("seed", channels::Bytes(wipe.identity.seed ? *wipe.identity.seed : crypto::Bytes{}));
  args.set("key_id", wipe.identity.keyId);
  args.set("trust_roots", std::string(kDraxoTrustRoots));
  args.set("operation_id", *_operationId);
  const channels::MethodChannel channel(kChannel, _messenger);
  const Future<channels::MethodOutcome> call = channel.invokeMethod("connect", std::move(args));
  wipe.identity.wipeSeed();  // the channel holds its own copy now
  const channels::MethodOutcome outcome = co_await call;

  if (!outcome.isSuccess()) {
    if (_generation != g) throw cancelled();
    _active = false;
    if (outcome.isError()) throw NopayNativeException(outcome.errorCode(), outcome.errorMessage());
    if (outcome.isNoHandler()) throw NopayNativeException(NopayNativeException::kUnsupported);
    (void)outcome.valueOrThrow(kChannel, "connect");  // not implemented: passed on as it is
  }
  // A superseded start leaves whatever came up to the call that superseded it, which ends
  // it through the current operation id.
  if (_generation != g) throw cancelled();
  const channels::EncodableValue& up = outcome.value();
  if (!up.is<bool>() || !up.get<bool>()) {
    _active = false;
    throw NopayNativeException(NopayNativeException::kTunnelFailed);
  }
  emit(true);
}

Future<void> WindowsNopayNative::stopTrial() { return runStop().future(); }

Future<void> WindowsNopayNative::pauseTrial() {
  // The backend holds the test drive's time while it is paused; the tunnel goes as for a stop.
  return runStop().future();
}

Task<void> WindowsNopayNative::runStop() {
  ++_generation;
  if (!_active) co_return;
  const Task<void> ended = end();
  co_await ended;
}

Task<void> WindowsNopayNative::end() {
  const std::uint64_t g = _generation;
  _active = false;
  const std::optional<std::string> id = std::exchange(_operationId, std::nullopt);
  channels::EncodableMap args;
  if (id) args.set("operation_id", *id);
  const channels::MethodChannel channel(kChannel, _messenger);
  const Future<channels::MethodOutcome> call = channel.invokeMethod("disconnect", std::move(args));
  const channels::MethodOutcome outcome = co_await call;
  if (outcome.isError() && outcome.errorCode() != kOperationUnknown) {
    throw NopayNativeException(outcome.errorCode(), outcome.errorMessage());
  }
  if (outcome.isNotImplemented()) (void)outcome.valueOrThrow(kChannel, "disconnect");
  // Unknown to the runner, or no runner: nothing runs under the id any more.
  if (_generation != g) co_return;
  emit(false);
}

Future<NopayTunnelState> WindowsNopayNative::trialState() {
  if (!_active) return toolkit::async::makeReadyFuture(NopayTunnelState{});
  return askState().future();
}

Task<NopayTunnelState> WindowsNopayNative::askState() {
  const std::uint64_t g = _generation;
  std::string reply = "disconnected";
  try {
    const channels::MethodChannel channel(kChannel, _messenger);
    const Future<channels::MethodOutcome> call = channel.invokeMethod("status");
    const channels::MethodOutcome outcome = co_await call;
    if (const auto* text = outcome.isSuccess() ? outcome.value().getIf<std::string>() : nullptr) reply = *text;
  } catch (...) {
    // No answer reads as disconnected.
  }
  if (!_active || _generation != g) co_return NopayTunnelState{};
  co_return NopayTunnelState{.active = true, .connected = reply == "connected"};
}

Task<std::optional<NopayTunnelState>> WindowsNopayNative::pollState() {
  const std::uint64_t g = _generation;
  const Future<NopayTunnelState> asked = trialState();
  const NopayTunnelState state = co_await asked;
  if (_generation != g) co_return std::nullopt;
  co_return state;
}

}  // namespace korvel::app
