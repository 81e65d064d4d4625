#include "app/services/protocols/windows/windows_vpn_protocol.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/engine_methods.h"
#include "app/services/protocols/windows/proxy_engine_config.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace channels = toolkit::channels;
using async::Future;
using async::Task;

namespace {

constexpr const char* kLogTag = "VPN";

struct State {
  WindowsVPNProtocol::Config config;
  // "setupVPN" answered without error in this run.
  bool setUp = false;
};

State& state() {
  static auto* s = new State;  // process-wide, never freed
  return *s;
}

async::Executor& loop() {
  if (async::Executor* configured = state().config.executor) return *configured;
  return async::detail::requireCurrentExecutor("WindowsVPNProtocol");
}

channels::BinaryMessenger& messenger() {
  channels::BinaryMessenger* configured = state().config.messenger;
  if (configured == nullptr) throw async::StateError("WindowsVPNProtocol has no messenger configured");
  return *configured;
}

// "Windows wireguard" + what: the start of every line this driver logs.
void logLine(VPNProtocolType type, std::string_view what) {
  log::debug(kLogTag, "Windows " + std::string(engineProtocolName(type)) + std::string(what));
}

// The runner's status texts; any other text is not one of them.
std::optional<ConnectionStatus> statusFromText(std::string_view text) {
  if (text == "connected") return ConnectionStatus::connected;
  if (text == "connecting") return ConnectionStatus::connecting;
  if (text == "disconnecting") return ConnectionStatus::disconnecting;
  if (text == "disconnected") return ConnectionStatus::disconnected;
  return std::nullopt;
}

// Calls `method` on the VPN channel; the reply value, or the failure as its exception.
Future<channels::EncodableValue> invoke(std::string_view method, channels::EncodableValue arguments = {}) {
  const channels::MethodChannel channel(WindowsVPNProtocol::kChannel, messenger());
  return channel.call(std::string(method), std::move(arguments));
}

}  // namespace

void WindowsVPNProtocol::configure(Config config) { state() = State{config}; }

bool WindowsVPNProtocol::_hasNativeEngine() const { return engineMethodsFor(_type).has_value(); }

Future<ConnectResult> WindowsVPNProtocol::connect(std::string config, std::vector<std::string> blockedApps) {
  (void)blockedApps;
  if (config.empty()) return async::makeReadyFuture(ConnectResult{ConnectResultReason::invalidConfig, "empty config"});
  if (!_hasNativeEngine()) {
    return async::makeReadyFuture(
        ConnectResult{ConnectResultReason::platformRejected, "no native engine wired for this protocol on Windows"});
  }
  return runConnect(_type, std::move(config)).future();
}

Future<bool> WindowsVPNProtocol::disconnect() {
  if (!_hasNativeEngine()) return async::makeReadyFuture(false);
  return runDisconnect(_type).future();
}

Future<ConnectionStatus> WindowsVPNProtocol::status() {
  if (!_hasNativeEngine()) return async::makeReadyFuture(ConnectionStatus::unknown);
  return readStatus(_type).future();
}

// The coroutines below name every value they hand to an awaited call before the co_await:
// temporaries inside an awaited expression are not reliably destroyed once on g++ 12.

Task<void> WindowsVPNProtocol::_ensureSetup() {
  if (state().setUp) co_return;
  const Future<channels::EncodableValue> reply = invoke("setupVPN");
  co_await reply;
  state().setUp = true;
}

Task<ConnectionStatus> WindowsVPNProtocol::readStatus(VPNProtocolType type) {
  std::string failure;
  try {
    const Future<channels::EncodableValue> asked = invoke(engineMethodsFor(type)->status);
    const channels::EncodableValue reply = co_await asked;
    if (const auto* text = reply.getIf<std::string>()) {
      co_return statusFromText(*text).value_or(ConnectionStatus::unknown);
    }
    failure = "the reply is not text but " + std::string(channels::valueTypeName(reply.type()));
  } catch (...) {
    failure = async::describe(std::current_exception());
  }
  logLine(type, " status error: " + failure);
  co_return ConnectionStatus::unknown;
}

Task<bool> WindowsVPNProtocol::runDisconnect(VPNProtocolType type) {
  std::exception_ptr failure;
  try {
    const Future<channels::EncodableValue> stopped = invoke(engineMethodsFor(type)->disconnect);
    co_await stopped;
    for (int read = 0; read <= kStopPolls; ++read) {
      const Future<void> pause = async::delay(kStopPollInterval, loop());
      co_await pause;
      const ConnectionStatus now = co_await readStatus(type);
      if (now == ConnectionStatus::disconnected) co_return true;
    }
    co_return false;
  } catch (...) {
    failure = std::current_exception();
  }
  logLine(type, " disconnect error: " + async::describe(failure));
  co_return false;
}

Task<ConnectResult> WindowsVPNProtocol::_undoFailedStart(VPNProtocolType type, ConnectResult result) {
  std::exception_ptr failure;
  bool down = false;
  try {
    // The stop goes on when the wait gives up: it is the runner's to finish.
    const Future<bool> stop = runDisconnect(type).future();
    const Future<bool> bounded = async::timeout(stop, failedStartCleanupBudget, loop());
    down = co_await bounded;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logLine(type, ": undoing failed start: " + async::describe(failure));
  } else if (!down) {
    logLine(type, ": failed start not fully undone");
  }
  co_return result;
}

Task<std::optional<std::string>> WindowsVPNProtocol::pollStart(VPNProtocolType type) {
  for (int poll = 0; poll < kStartPolls; ++poll) {
    const Future<void> pause = async::delay(kStartPollInterval, loop());
    co_await pause;
    const ConnectionStatus now = co_await readStatus(type);
    if (now == ConnectionStatus::connected) co_return std::nullopt;
    if (now == ConnectionStatus::disconnected && poll >= kStartGracePolls) {
      co_return std::string("dropped back to disconnected");
    }
  }
  const ConnectionStatus last = co_await readStatus(type);
  if (last == ConnectionStatus::connected) co_return std::nullopt;
  co_return std::string("status never reached connected");
}

Task<ConnectResult> WindowsVPNProtocol::runConnect(VPNProtocolType type, std::string config) {
  const EngineMethods methods = *engineMethodsFor(type);
  bool issued = false;
  ConnectResult result{ConnectResultReason::success, std::nullopt};
  std::exception_ptr failure;
  try {
    co_await _ensureSetup();
    if (co_await readStatus(type) != ConnectionStatus::disconnected) {
      co_await runDisconnect(type);
      const Future<void> settle = async::delay(kStopSettle, loop());
      co_await settle;
    }
    // From here a failure leaves a start behind that the runner may have begun.
    issued = true;
    channels::EncodableMap arguments;
    if (VPNProtocolFactory::isXrayEngineProtocol(type)) {
      const Future<std::string> preparing = prepareProxyEngineConfig(type, std::move(config), loop());
      std::string prepared = co_await preparing;
      arguments.set("config", std::move(prepared));
      arguments.set("protocol", engineProtocolName(type));
    } else {
      arguments.set("config", std::move(config));
    }
    const Future<channels::EncodableValue> started = invoke(methods.connect, std::move(arguments));
    co_await started;
    std::optional<std::string> missed = co_await pollStart(type);
    if (!missed) co_return result;
    result = ConnectResult{ConnectResultReason::timeout, std::move(missed)};
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const std::string text = async::describe(failure);
    logLine(type, " connect error: " + text);
    result = ConnectResult{ConnectResultReason::unknown, text};
    if (!issued) co_return result;
  }
  ConnectResult undone = co_await _undoFailedStart(type, std::move(result));
  co_return undone;
}

}  // namespace korvel::app
