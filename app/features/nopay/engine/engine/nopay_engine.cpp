#include "app/features/nopay/engine/engine/nopay_engine.h"

namespace korvel::app {

namespace async = toolkit::async;

std::string_view nameOf(NopayStartResultKind kind) {
  switch (kind) {
    case NopayStartResultKind::connected: return "connected";
    case NopayStartResultKind::refused: return "refused";
    case NopayStartResultKind::otherVpn: return "otherVpn";
    case NopayStartResultKind::pickFailed: return "pickFailed";
    case NopayStartResultKind::cancelled: return "cancelled";
    case NopayStartResultKind::permissionDenied: return "permissionDenied";
    case NopayStartResultKind::sysextApproval: return "sysextApproval";
    case NopayStartResultKind::sysextLocation: return "sysextLocation";
    case NopayStartResultKind::unreachable: return "unreachable";
    case NopayStartResultKind::busy: return "busy";
  }
  return "busy";
}

std::string_view nameOf(NopayKeepResult result) {
  switch (result) {
    case NopayKeepResult::ok: return "ok";
    case NopayKeepResult::hasService: return "hasService";
    case NopayKeepResult::otherAccount: return "otherAccount";
    case NopayKeepResult::failed: return "failed";
  }
  return "failed";
}

async::Future<std::shared_ptr<const Carryover>> NopayEngine::carryover() {
  return async::makeReadyFuture<std::shared_ptr<const Carryover>>(nullptr);
}

async::Future<std::optional<NopayCarryoverSnapshot>> NopayEngine::carryoverSnapshot() {
  return carryover().then([](std::shared_ptr<const Carryover> c) -> std::optional<NopayCarryoverSnapshot> {
    return NopayCarryoverSnapshot{std::move(c), std::nullopt};
  });
}

async::Future<bool> NopayEngine::noticesAnswered(bool) { return async::makeReadyFuture(false); }

async::Future<std::optional<NopayStartResult>> NopayEngine::ensureOffer() {
  return async::makeReadyFuture<std::optional<NopayStartResult>>(std::nullopt);
}

async::Future<NopayKeepResult> NopayEngine::keepSignedIn() { return async::makeReadyFuture(NopayKeepResult::ok); }

async::Future<std::optional<NopayTestCart>> NopayEngine::testCart() {
  return async::makeReadyFuture<std::optional<NopayTestCart>>(std::nullopt);
}

async::Future<bool> NopayEngine::setPairEntry(bool) { return async::makeReadyFuture(false); }

async::Future<bool> NopayEngine::setIpv6(bool) { return async::makeReadyFuture(false); }

async::Future<bool> NopayEngine::setLocalDirect(bool) { return async::makeReadyFuture(false); }

async::Future<NopayStartResult> NopayEngineOff::start(std::string, bool) {
  return async::makeReadyFuture(NopayStartResult{.kind = NopayStartResultKind::busy});
}

async::Future<void> NopayEngineOff::refresh(bool) { return async::makeReadyFuture(); }

async::Future<bool> NopayEngineOff::turnOn() { return async::makeReadyFuture(false); }

async::Future<void> NopayEngineOff::turnOff() { return async::makeReadyFuture(); }

NopayEventSink NopayEngineOff::sink() {
  return [](std::string, json::Json) {};
}

}  // namespace korvel::app
