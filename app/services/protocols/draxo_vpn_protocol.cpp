/*
 * Asks the native runner about the Draxo engine over a method channel and keeps what was learned
 * in one process-wide State. Each query gives a neutral value (false, unknown, empty) when no
 * messenger is configured, and its coroutine gives the same value when the call fails. Capability
 * answers drive the native-missing latch, which can then be read without another call. configure
 * replaces the whole State and ends the running session, so it belongs before any other use. The
 * State also holds the current Windows operation, whose retirement ends its session, and the last
 * server time, from which the profile clock runs.
 */
#include "app/services/protocols/draxo_vpn_protocol.h"

#include "app/services/api_base/api_endpoint.h"
#include "app/services/draxo/backend/draxo_request_channel.h"
#include "app/services/draxo/envelope/draxo_profile_match.h"
#include "app/services/draxo/envelope/draxo_profile_verifier.h"
#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "app/services/protocols/draxo_runner_capabilities.h"
#include "lib/json/reader.h"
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
  // The native-missing latch: set, until when (none: until the engine answers well), and how
  // often it was set since the engine last answered well.
  bool latched = false;
  std::optional<time::MonoTime> latchedUntil;
  int latchCount = 0;
  std::optional<DraxoVPNProtocol::ServerClockObservation> serverClock;
  std::optional<DraxoVPNProtocol::WindowsOperationRecord> record;
};

State& state() {
  static auto* s = new State;  // process-wide, never freed
  return *s;
}

const time::Clock& clock() {
  if (const time::Clock* configured = state().config.clock) return *configured;
  return time::SystemClock::instance();
}

// Has no lapse time, so only a fitting capabilities answer or a new configure lifts it.
void latchForGood() {
  State& s = state();
  ++s.latchCount;
  s.latched = true;
  s.latchedUntil.reset();
}

// Null stands both for a value that is no map and for a missing key, so the result can go straight
// into isTrue, which accepts null.
const channels::EncodableValue* member(const channels::EncodableValue& value, const char* key) {
  const auto* map = value.getIf<channels::EncodableMap>();
  return map ? map->find(key) : nullptr;
}

// Only a real boolean true counts; the integer 1 or the text "true" does not.
bool isTrue(const channels::EncodableValue* value) { return value && value->is<bool>() && value->get<bool>(); }

// The runner's answer to a query without arguments; none when the call could not be made.
Task<std::optional<channels::MethodOutcome>> query(channels::BinaryMessenger* messenger, std::string method) {
  // The messenger is dereferenced here, so callers must rule out null first, as the public methods
  // do. The channel is a local of the coroutine and so lives until the answer is in.
  const channels::MethodChannel channel(DraxoVPNProtocol::kChannel, *messenger);
  std::optional<channels::MethodOutcome> answer;
  try {
    const Future<channels::MethodOutcome> asked = channel.invokeMethod(std::move(method));
    answer = co_await asked;
  } catch (...) {
  }
  co_return answer;
}

// Turns one capabilities answer into a yes or no and updates the latch. A call that could not be
// made, or an error answer, gives false but leaves the latch alone, since it says nothing about
// whether the engine is there.
Task<bool> ask(channels::BinaryMessenger* messenger) {
  const std::optional<channels::MethodOutcome> answer = co_await askDraxoRunnerCapabilities(messenger);
  if (!answer) co_return false;
  const channels::MethodOutcome& outcome = *answer;
  // A runner without this channel or method will not gain it by being asked again, so the latch is
  // set without a lapse.
  if (outcome.isNoHandler() || outcome.isNotImplemented()) {
    latchForGood();
    co_return false;
  }
  const std::optional<DraxoRunnerCapabilities> caps = draxoRunnerCapabilitiesOf(outcome);
  if (!caps) co_return false;
  if (caps->engineFits()) {
    DraxoVPNProtocol::_clearNativeMissing();
    co_return true;
  }
  // An engine the runner could not bind latches for good at once. Any other misfit, such as a
  // missing packet adapter, goes through _latchNativeMissing, whose first latch lapses.
  if (caps->abiRefused) {
    latchForGood();
  } else {
    DraxoVPNProtocol::_latchNativeMissing();
  }
  co_return false;
}

Task<TunnelAdapterState> askAdapter(channels::BinaryMessenger* messenger) {
  const std::optional<channels::MethodOutcome> answer = co_await query(messenger, "adapterState");
  if (!answer || !answer->isSuccess()) co_return TunnelAdapterState::unknown;
  co_return tunnelAdapterStateFrom(answer->value());
}

Task<std::optional<bool>> askRoutes(channels::BinaryMessenger* messenger) {
  const std::optional<channels::MethodOutcome> answer = co_await query(messenger, "routeCheck");
  // Without a true "known" the answer is none, so callers can tell "cannot say" from "not
  // captured". With "known" true and "captured" absent the result is false.
  if (!answer || !answer->isSuccess() || !isTrue(member(answer->value(), "known"))) co_return std::nullopt;
  co_return isTrue(member(answer->value(), "captured"));
}

Task<ConnectionStatus> askStatus(channels::BinaryMessenger* messenger) {
  const std::optional<channels::MethodOutcome> answer = co_await query(messenger, "status");
  if (!answer || !answer->isSuccess()) co_return ConnectionStatus::unknown;
  const auto* text = answer->value().getIf<std::string>();
  co_return text ? connectionStatusFromText(*text) : ConnectionStatus::unknown;
}

// Counts connects under way. Each _enterConnect needs its _leaveConnect on every way out, failures
// included, or connectsInProgress stays wrong until the next configure.
int connectsRunning = 0;

// The engine's quality text is read only this long; a longer one is not read at all.
constexpr std::size_t kMaxQualityChars = 65536;

Task<std::string> askLastError(channels::BinaryMessenger* messenger) {
  const std::optional<channels::MethodOutcome> answer = co_await query(messenger, "qualityMetrics");
  if (!answer || !answer->isSuccess()) co_return std::string();
  const auto* text = answer->value().getIf<std::string>();
  // The size is in bytes: a text of 65536 is still parsed, one of 65537 gives an empty reason.
  if (!text || text->size() > kMaxQualityChars) co_return std::string();
  const json::Result<json::Json> quality = json::parseStrict(*text);
  if (!quality || !quality.value().is_object()) co_return std::string();
  const auto it = quality.value().find("last_error");
  // A missing "last_error", or one that is not a string, reads as empty, which noteHealth then
  // reports as "connection_lost".
  co_return it != quality.value().end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

channels::EncodableList DraxoVPNProtocol::apiBasesArgument() {
  channels::EncodableList bases;
  for (const std::string& base : ApiEndpoint::currentThenCandidates()) bases.emplace_back(base);
  return bases;
}

Future<std::string> DraxoVPNProtocol::engineLastError() {
  if (state().config.messenger == nullptr) return toolkit::async::makeReadyFuture(std::string());
  return askLastError(state().config.messenger).future();
}

void DraxoVPNProtocol::_enterConnect() { ++connectsRunning; }

void DraxoVPNProtocol::_leaveConnect() { --connectsRunning; }

Future<bool> DraxoVPNProtocol::disconnect() { return disconnect(PhysicalStopRequest{}); }

// The blocked-start notification is retired first, whether or not there is something to stop. A
// handler that holds no operation gets a failed future and not false, so callers must be ready for
// an error.
Future<bool> DraxoVPNProtocol::disconnect(PhysicalStopRequest request) {
  BlockedOsNotifications::retire(blockedStart);
  if (windowsOperation) return windowsOperation->stop({}, request);
  return toolkit::async::makeFailedFuture<bool>(
      std::make_exception_ptr(channels::ChannelError(kOperationUnknown, std::string(kNoOperationOfThisHandler))));
}

Future<ConnectionStatus> DraxoVPNProtocol::status() {
  if (state().config.messenger == nullptr) return toolkit::async::makeReadyFuture(ConnectionStatus::unknown);
  return askStatus(state().config.messenger).future();
}

void DraxoVPNProtocol::configure(Config config) {
  // Only the configuration is carried in; the latch, its count, the server clock and the operation
  // record return to their defaults. It comes first so that the steps below already see the new
  // configuration.
  state() = State{config};
  connectsRunning = 0;
  _forgetRenewals();
  DraxoPolicyRecoveryObservation::reset();
  DraxoSavedRouting::process().clear();
  // Enrolment and the cache verify profiles as the driver does.
  DraxoProfileVerifier::install(&DraxoVPNProtocol::verifyEnvelope, &DraxoVPNProtocol::routingSatisfiesSave);
  // An enrolment reply's entry candidates go to the driver's entry-candidate store.
  DraxoRequestChannel::hooks().recordEntryCandidates = &DraxoVPNProtocol::recordEntryCandidates;
}

std::shared_ptr<toolkit::async::WorkerPool> DraxoVPNProtocol::configuredWorkers() { return state().config.workers; }

int DraxoVPNProtocol::connectsInProgress() { return connectsRunning; }

Future<bool> DraxoVPNProtocol::nativeAvailable() {
  if (state().config.messenger == nullptr) return toolkit::async::makeReadyFuture(false);
  return ask(state().config.messenger).future();
}

// The lapse is noticed on reading and needs no timer. latchCount is kept when the latch lapses, so
// the next miss counts as the second.
bool DraxoVPNProtocol::nativeMissing() {
  State& s = state();
  if (!s.latched) return false;
  if (s.latchedUntil && clock().now() >= *s.latchedUntil) {
    s.latched = false;
    s.latchedUntil.reset();
    return false;
  }
  return true;
}

// A call while the latch still holds changes nothing, so repeated misses count once. The first
// latch brings latchCount to 1 and lapses after kFirstMissingLapse; a miss after that brings it to
// 2 and sets a latch without a lapse time.
void DraxoVPNProtocol::_latchNativeMissing() {
  State& s = state();
  if (s.latched && (!s.latchedUntil || clock().now() < *s.latchedUntil)) return;
  s.latched = true;
  ++s.latchCount;
  if (s.latchCount < 2) {
    s.latchedUntil = clock().now() + kFirstMissingLapse;
  } else {
    s.latchedUntil.reset();
  }
}

void DraxoVPNProtocol::_clearNativeMissing() {
  State& s = state();
  s.latched = false;
  s.latchedUntil.reset();
  // With the count back at 0, the next miss again gets the latch that lapses.
  s.latchCount = 0;
}

Future<TunnelAdapterState> DraxoVPNProtocol::tunnelAdapterState() {
  if (state().config.messenger == nullptr) return toolkit::async::makeReadyFuture(TunnelAdapterState::unknown);
  return askAdapter(state().config.messenger).future();
}

Future<std::optional<bool>> DraxoVPNProtocol::routesCaptured() {
  if (state().config.messenger == nullptr) return toolkit::async::makeReadyFuture(std::optional<bool>());
  return askRoutes(state().config.messenger).future();
}

const DraxoVPNProtocol::Config& DraxoVPNProtocol::configuration() { return state().config; }

const std::optional<DraxoVPNProtocol::WindowsOperationRecord>& DraxoVPNProtocol::_windowsOperationRecord() {
  return state().record;
}


void DraxoVPNProtocol::_recordWindowsOperation(WindowsOperationRecord record) {
  state().record = std::move(record);
}

void DraxoVPNProtocol::_retireWindowsOperation(const DraxoWindowsNativeOperation::Ptr& operation,
                                               DraxoPolicyRecoveryRestartAdmissionPtr admission) {
  State& s = state();
  // A stop can finish late. Unless the record still names this operation and the current
  // generation, the call is ignored, so an old operation cannot end the session that replaced it.
  if (!s.record || s.record->operation != operation || s.record->generation != operationEpoch()) return;
  const WindowsOperationRecord& record = *s.record;
  // A restart the policy recovery admitted for exactly this running session keeps the
  // generation, so the restart it goes on with stays current; any other stop moves every
  // step still in flight for the old session out of date.
  bool acceptedRestart = false;
  if (admission && admission->admitted() && admission->observation()) {
    const DraxoPolicyRecoveryCapturePtr& capture = admission->observation()->originalCapture();
    // Service, generation, account revision and owner must all agree. A plain stop comes without
    // an admission and so always raises the epoch below.
    acceptedRestart = capture && capture->isCurrent() && capture->serviceId == record.serviceId &&
                      capture->operationEpoch == record.generation &&
                      capture->scope.expectedAccountRevision() == record.scope.expectedAccountRevision() &&
                      capture->scope.owner() == record.scope.owner();
  }
  if (!acceptedRestart) _raiseOperationEpoch();
  // Copied first because record refers into s.record, which the next line empties.
  const std::string serviceId = record.serviceId;
  s.record.reset();
  _forgetRenewal(serviceId);
  _endRunningSession();  // renewal: the session's timers, renewal gate and owner end with its operation
}

// The retirement is handed to stop as its callback. The admission is captured by value, so it
// stays alive until that callback runs, and it decides there whether the generation is kept.
Future<bool> DraxoVPNProtocol::_stopForRestart(const DraxoWindowsNativeOperation::Ptr& operation,
                                               DraxoPolicyRecoveryRestartAdmissionPtr admission) {
  return operation->stop([admission](const DraxoWindowsNativeOperation::Ptr& stopped) {
    _retireWindowsOperation(stopped, admission);
  });
}

void DraxoVPNProtocol::observeHttpDateHeader(const std::string& date, const std::optional<std::string>& age) {
  if (date.empty()) return;
  if (age) {
    const std::optional<std::uint64_t> seconds = text::wholeNumber(*age);
    // An Age of 1 or more marks a reply served from a cache, whose Date lies in the past and would
    // set the clock back. An Age of 0, or one that does not read as a whole number, does not stop
    // the reading.
    if (seconds && *seconds >= 1) return;
  }
  const std::optional<time::MicroTime> parsed = time::parseHttpDate(date, clock().wallNow());
  if (!parsed) return;
  if (const std::optional<time::WallTime> server = time::toWallTime(*parsed)) observeServerClock(*server);
}

void DraxoVPNProtocol::observeServerClock(time::WallTime serverTime) {
  // The server time is stored together with the monotonic time of its arrival; profileClockNow
  // needs both to move it forward.
  state().serverClock = ServerClockObservation{serverTime, clock().now()};
}

std::optional<DraxoVPNProtocol::ServerClockObservation> DraxoVPNProtocol::lastServerClockObservation() {
  return state().serverClock;
}

// The device's own wall time, left uncorrected by server observations, unlike profileClockNow.
time::WallTime DraxoVPNProtocol::appWallNow() { return clock().wallNow(); }

// Adds the monotonic time passed since the observation to the server time. A server time of
// 12:00:00 seen at 100 s gives 12:00:30 at 130 s, even if the device's wall clock was changed in
// between. Before any observation the device's wall clock is used.
time::WallTime DraxoVPNProtocol::profileClockNow() {
  if (const std::optional<ServerClockObservation>& seen = state().serverClock) {
    return seen->serverTime + (clock().now() - seen->observedAt);
  }
  return clock().wallNow();
}

}  // namespace korvel::app
