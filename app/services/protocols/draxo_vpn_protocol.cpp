#include "app/services/protocols/draxo_vpn_protocol.h"

#include "app/services/draxo/envelope/draxo_profile_match.h"

#include "lib/text/number_text.h"
#include "lib/time/http_date.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace channels = toolkit::channels;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

struct State {
  DraxoVPNProtocol::Config config;
  bool marked = false;
  std::optional<time::MonoTime> lapsesAt;  // none: for good
  bool lapsingMarkGiven = false;
  std::optional<DraxoVPNProtocol::ServerClockObservation> serverClock;
};

State& state() {
  static auto* s = new State;  // process-wide, never freed
  return *s;
}

const time::Clock& clock() {
  if (const time::Clock* configured = state().config.clock) return *configured;
  return time::SystemClock::instance();
}

void markForGood() {
  state().marked = true;
  state().lapsesAt.reset();
}

void markMissing() {
  State& s = state();
  if (!s.lapsingMarkGiven && s.config.clock != nullptr) {
    s.lapsingMarkGiven = true;
    s.marked = true;
    s.lapsesAt = s.config.clock->now() + DraxoVPNProtocol::kFirstMissingLapse;
    return;
  }
  markForGood();
}

const channels::EncodableValue* member(const channels::EncodableValue& value, const char* key) {
  const auto* map = value.getIf<channels::EncodableMap>();
  return map ? map->find(key) : nullptr;
}

bool isTrue(const channels::EncodableValue* value) { return value && value->is<bool>() && value->get<bool>(); }

Task<bool> ask(channels::BinaryMessenger* messenger) {
  const channels::MethodChannel channel(DraxoVPNProtocol::kChannel, *messenger);
  std::optional<channels::MethodOutcome> answer;
  try {
    answer = co_await channel.invokeMethod("capabilities");
  } catch (...) {
  }
  if (!answer) co_return false;
  const channels::MethodOutcome& outcome = *answer;
  if (outcome.kind() == channels::MethodOutcome::Kind::noHandler) {
    markForGood();
    co_return false;
  }
  if (!outcome.isSuccess()) co_return false;
  const channels::EncodableValue& caps = outcome.value();
  const channels::EncodableValue* major = member(caps, "wire_major");
  const channels::EncodableValue* abi = member(caps, "abi_available");
  const bool abiOk = abi == nullptr || abi->isNull() || isTrue(abi);
  if (major && major->asInteger() == 1 && isTrue(member(caps, "packet_adapter")) && abiOk) {
    state().marked = false;
    state().lapsesAt.reset();
    co_return true;
  }
  if (abi && abi->is<bool>() && !abi->get<bool>()) {
    markForGood();
  } else {
    markMissing();
  }
  co_return false;
}

Task<ConnectionStatus> askStatus(channels::BinaryMessenger* messenger) {
  const channels::MethodChannel channel(DraxoVPNProtocol::kChannel, *messenger);
  std::optional<channels::MethodOutcome> answer;
  try {
    answer = co_await channel.invokeMethod("status");
  } catch (...) {
  }
  if (!answer || !answer->isSuccess()) co_return ConnectionStatus::unknown;
  const auto* text = answer->value().getIf<std::string>();
  co_return text ? connectionStatusFromText(*text) : ConnectionStatus::unknown;
}

int connectsRunning = 0;

Task<ConnectResult> connectTask() {
  ++connectsRunning;
  struct Done {
    ~Done() { --connectsRunning; }
  } done;
  const bool engine = co_await DraxoVPNProtocol::nativeAvailable();
  if (!engine) co_return ConnectResult{ConnectResultReason::platformRejected, DraxoVPNProtocol::kNativeUnavailable};
  co_return ConnectResult{ConnectResultReason::platformRejected, DraxoVPNProtocol::kStartUnavailable};
}

}  // namespace

Future<ConnectResult> DraxoVPNProtocol::connect(std::string config, std::vector<std::string> blockedApps) {
  (void)config;
  (void)blockedApps;
  return connectTask().future();
}

Future<bool> DraxoVPNProtocol::disconnect() {
  return toolkit::async::makeFailedFuture<bool>(
      std::make_exception_ptr(channels::ChannelError(kOperationUnknown, std::string(kNoOperationOfThisHandler))));
}

Future<ConnectionStatus> DraxoVPNProtocol::status() {
  if (state().config.messenger == nullptr) return toolkit::async::makeReadyFuture(ConnectionStatus::unknown);
  return askStatus(state().config.messenger).future();
}

void DraxoVPNProtocol::configure(Config config) {
  state() = State{config};
  connectsRunning = 0;
  _forgetRenewals();
  DraxoPolicyRecoveryObservation::reset();
  DraxoSavedRouting::process().clear();
}

std::shared_ptr<toolkit::async::WorkerPool> DraxoVPNProtocol::configuredWorkers() { return state().config.workers; }

int DraxoVPNProtocol::connectsInProgress() { return connectsRunning; }

Future<bool> DraxoVPNProtocol::nativeAvailable() {
  if (state().config.messenger == nullptr) return toolkit::async::makeReadyFuture(false);
  return ask(state().config.messenger).future();
}

bool DraxoVPNProtocol::nativeMissing() {
  State& s = state();
  if (s.marked && s.lapsesAt && s.config.clock && s.config.clock->now() >= *s.lapsesAt) {
    s.marked = false;
    s.lapsesAt.reset();
  }
  return s.marked;
}

void DraxoVPNProtocol::observeHttpDateHeader(const std::string& date, const std::optional<std::string>& age) {
  if (date.empty()) return;
  if (age) {
    const std::optional<std::uint64_t> seconds = text::wholeNumber(*age);
    if (seconds && *seconds >= 1) return;
  }
  const std::optional<time::MicroTime> parsed = time::parseHttpDate(date, clock().wallNow());
  if (!parsed) return;
  if (const std::optional<time::WallTime> server = time::toWallTime(*parsed)) observeServerClock(*server);
}

void DraxoVPNProtocol::observeServerClock(time::WallTime serverTime) {
  state().serverClock = ServerClockObservation{serverTime, clock().now()};
}

std::optional<DraxoVPNProtocol::ServerClockObservation> DraxoVPNProtocol::lastServerClockObservation() {
  return state().serverClock;
}

time::WallTime DraxoVPNProtocol::appWallNow() { return clock().wallNow(); }

time::WallTime DraxoVPNProtocol::profileClockNow() {
  if (const std::optional<ServerClockObservation>& seen = state().serverClock) {
    return seen->serverTime + (clock().now() - seen->observedAt);
  }
  return clock().wallNow();
}

}  // namespace korvel::app
