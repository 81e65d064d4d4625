#include "app/main/gate/network_reset.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/engine_methods.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/async/when.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace channels = toolkit::channels;
using async::Future;
using async::Task;

namespace {

constexpr std::string_view kTag = "STARTUP";
constexpr const char* kVpnChannel = "com.korvelvpn.vpn";
constexpr const char* kDraxoChannel = "app.korvelvpn/draxo";

// The answer of one runner call: its value on success; the failure as an exception.
Task<channels::EncodableValue> ask(channels::BinaryMessenger* messenger, std::string channel, std::string method) {
  const channels::MethodChannel runner(std::move(channel), *messenger);
  const Future<channels::MethodOutcome> asked = runner.invokeMethod(method);
  const channels::MethodOutcome outcome = co_await asked;
  if (!outcome.isSuccess()) throw async::StateError(method + ": " + outcome.debugString());
  co_return outcome.value();
}

bool isTrue(const channels::EncodableValue& value) { return value.is<bool>() && value.get<bool>(); }

// One engine's own stop: true when the runner confirmed it.
Task<bool> engineStop(channels::BinaryMessenger* messenger, std::string method) {
  const Task<channels::EncodableValue> asked = ask(messenger, kVpnChannel, std::move(method));
  co_return isTrue(co_await asked);
}

// Draxo: the controller's own tunnel through its owned stop (which names the operation it
// started); then the runner must say that no operation runs, or stop the one it made itself
// (an operation the app named answers only to its own id, which another run cannot give).
Task<bool> draxoStop(channels::BinaryMessenger* messenger) {
  const VpnDriver active = MyVPN::state().activeProtocol;
  if (active && active->type() == VPNProtocolType::korvelDraxo) {
    const Future<bool> stopping = MyVPN::disconnect({.source = DisconnectSource::app});
    if (!co_await stopping) co_return false;
  }
  const Task<channels::EncodableValue> status = ask(messenger, kDraxoChannel, "status");
  const channels::EncodableValue state = co_await status;
  if (state.is<std::string>() && state.get<std::string>() == "disconnected") co_return true;
  const Task<channels::EncodableValue> stopped = ask(messenger, kDraxoChannel, "disconnect");
  co_return isTrue(co_await stopped);
}

// The engines' stops as the app's drivers call them, once per method, named after the
// engine: the Xray family's general stop after the Xray kind, any other after its first kind.
std::vector<std::pair<std::string, std::string>> engineStops() {
  std::vector<std::pair<std::string, std::string>> stops;  // method, name
  for (VPNProtocolType kind : allVpnProtocolTypes()) {
    if (!VPNProtocolFactory::isProtocolSupportedOnPlatform(kind)) continue;
    const std::optional<EngineMethods> methods = engineMethodsFor(kind);
    if (!methods) continue;
    const std::string method(methods->disconnect);
    if (std::any_of(stops.begin(), stops.end(), [&](const auto& s) { return s.first == method; })) continue;
    const VPNProtocolType named = VPNProtocolFactory::isXrayEngineProtocol(kind) ? VPNProtocolType::xray : kind;
    stops.emplace_back(method, std::string(displayName(named)));
  }
  return stops;
}

struct StopEnd {
  bool confirmed = false;
  std::string why;
};

Task<StopEnd> runStop(RunnerStop stop, time::Duration bound) {
  StopEnd end;
  try {
    Future<bool> work = stop.stop ? stop.stop() : async::makeReadyFuture(false);
    const Future<bool> bounded = async::timeout(work, bound);
    end.confirmed = co_await bounded;
    if (!end.confirmed) end.why = "not confirmed";
  } catch (...) {
    end.why = async::describe(std::current_exception());
  }
  if (end.confirmed) {
    log::debug(kTag, "network reset: " + stop.name.name + " stopped");
  } else {
    log::debug(kTag, "network reset: " + stop.name.name + " did not confirm its stop: " + end.why);
  }
  co_return end;
}

Task<NetworkResetReport> resetTask(std::vector<RunnerStop> stops, time::Duration bound) {
  std::vector<Future<StopEnd>> running;
  running.reserve(stops.size());
  for (const RunnerStop& stop : stops) running.push_back(runStop(stop, bound).future());
  NetworkResetReport report;
  for (std::size_t i = 0; i < running.size(); ++i) {
    const StopEnd end = co_await running[i];
    if (!end.confirmed) report.unconfirmed.push_back(stops[i].name);
  }
  std::string names;
  for (const ResetStopName& stop : report.unconfirmed) names += (names.empty() ? "" : ", ") + stop.name;
  log::debug(kTag, report.allConfirmed() ? std::string("network reset: every stop confirmed")
                                         : "network reset: not confirmed: " + names);
  co_return report;
}

}  // namespace

std::vector<RunnerStop> runnerNetworkStops(channels::BinaryMessenger& messenger) {
  channels::BinaryMessenger* runner = &messenger;
  std::vector<RunnerStop> stops;
  for (const auto& [method, name] : engineStops()) {
    stops.push_back({.name = {.name = name}, .stop = [runner, method] { return engineStop(runner, method).future(); }});
  }
  stops.push_back({.name = {.name = std::string(displayName(VPNProtocolType::korvelDraxo))},
                   .stop = [runner] { return draxoStop(runner).future(); }});
  stops.push_back({.name = {.name = kResetHoldNameKey, .translated = true},
                   .stop = [] { return ReconnectHold::releaseAllConfirmed(); }});
  return stops;
}

Future<NetworkResetReport> resetRunnerNetwork(std::vector<RunnerStop> stops, time::Duration bound) {
  return resetTask(std::move(stops), bound).future();
}

}  // namespace korvel::app
