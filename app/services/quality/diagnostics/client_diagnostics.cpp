#include "app/services/quality/diagnostics/client_diagnostics.h"

#include <algorithm>
#include <deque>

#include "app/services/analytics/nopay/nopay_checkout_bridge.h"
#include "app/services/analytics/nopay/nopay_correlation.h"
#include "app/services/call_results/app_error_metadata.h"
#include "app/services/quality/diagnostics/client_diagnostics_state.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/quality/diagnostics/diagnostic_redaction.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

constexpr std::string_view kLogTag = "diagnostics";

const time::Clock& clock() {
  if (async::Executor* executor = async::Executor::current()) return executor->clock();
  return time::SystemClock::instance();
}

// Follows the app lifecycle for the request records; leaving the screen flushes.
class LifecycleObserver final : public ui::WidgetsBindingObserver {
 public:
  void didChangeAppLifecycleState(ui::AppLifecycleState state) override {
    try {
      if (diagnosticsState().lifecycle.observe(state)) ClientDiagnostics::leavingScreen();
    } catch (...) {
      // Diagnostics never disturb the app's lifecycle.
    }
  }
};

}  // namespace

DiagnosticsState& diagnosticsState() {
  static auto* state = new DiagnosticsState;  // process-wide, never freed
  return *state;
}

// ---- context and text ----

std::string ClientDiagnostics::text(const json::Json& value, std::size_t limit) {
  return diagnosticValueText(value, limit);
}

json::Json ClientDiagnostics::context() { return diagnosticContext(); }

std::optional<std::string> ClientDiagnostics::attemptId() { return diagnosticAttemptId(); }

void ClientDiagnostics::screen(const std::string& name) {
  const std::optional<std::string>& current = diagnosticScreen();
  if (current && *current == name) return;
  flushInteractionCounts();
  setDiagnosticScreen(name);
}

std::string ClientDiagnostics::currentScreen() { return diagnosticScreen().value_or(std::string()); }

bool ClientDiagnostics::enabled() { return diagnosticsEnabled(); }

// ---- events ----

void ClientDiagnostics::record(const std::string& name, const std::vector<std::pair<std::string, std::string>>& properties) {
  json::Json props = json::Json::object();
  for (const auto& [key, value] : properties) props[key] = value;
  recordEvent(name, props);
}

void ClientDiagnostics::recordEvent(const std::string& name, const json::Json& properties) {
  // The debug log keeps its line of the event as well, as it had before the recorder took
  // the events ("name key=value ...").
  try {
    std::string line = name;
    if (properties.is_object()) {
      for (const auto& [key, value] : properties.items()) {
        line += " " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
      }
    }
    log::debug(kLogTag, line);
  } catch (...) {
    // The line is left out; the event still goes to the recorder.
  }
  record(name, properties, nullptr).ignore();
}

async::Future<void> ClientDiagnostics::record(const std::string& name, const json::Json& properties,
                                              const RequestDiagnosticContextPtr& request) {
  return recordThrough(name, properties, request, nullptr);
}

async::Future<void> recordThrough(const std::string& name, const json::Json& properties,
                                  const RequestDiagnosticContextPtr& request, const DiagnosticRecorder& recorder) {
  try {
    json::Json event = ClientDiagnostics::context();
    event.update(NopayCorrelation::propsFor(name));
    if (properties.is_object()) event.update(properties);
    if (request && request->finalProps && request->finalProps->is_object()) event.update(*request->finalProps);
    event = AppErrorMetadata::forEvent(name, event);
    NopayCheckoutBridge::observe(name, event);
    if (!ClientDiagnostics::enabled()) return async::makeReadyFuture();
    const DiagnosticRecorder& through = request && request->recorder ? request->recorder : recorder;
    if (!through) return recordDiagnosticAnywhere(name, event);
    through(name, event);
    return async::makeReadyFuture();
  } catch (...) {
    // A diagnostic event that cannot be built is dropped; the caller carries on.
    return async::makeReadyFuture();
  }
}

// ---- lifecycle and hand-overs ----

void ClientDiagnostics::installLifecycleTracking() {
  DiagnosticsState& s = diagnosticsState();
  s.lifecycleInstalled = true;
  ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
  if (binding == nullptr || binding == s.observedBinding) return;
  // A binding (the app's, or a new one in a later run) that the tracker does not follow yet.
  if (!s.lifecycleObserver) s.lifecycleObserver = std::make_unique<LifecycleObserver>();
  s.observedBinding = binding;
  s.lifecycle.state = binding->lifecycleState();
  binding->addObserver(s.lifecycleObserver.get());
}

bool ClientDiagnostics::lifecycleTrackingInstalled() { return diagnosticsState().lifecycleInstalled; }

namespace {

void flushEverythingPending() {
  ClientDiagnostics::sweepInFlight(true);
  ClientDiagnostics::flushRequestRollup(true);
  ClientDiagnostics::flushFailureSeries(true);
  ClientDiagnostics::flushInteractionCounts();
}

}  // namespace

async::Future<void> ClientDiagnostics::handOverBeforeExit() {
  try {
    flushEverythingPending();
    return flushDiagnosticRecorder(std::chrono::seconds(2));
  } catch (...) {
    return async::makeReadyFuture();
  }
}

async::Future<void> ClientDiagnostics::handOverBeforeAccountChange(time::Duration timeout) {
  try {
    flushEverythingPending();
    return flushDiagnosticRecorder(timeout);
  } catch (...) {
    return async::makeReadyFuture();
  }
}

void ClientDiagnostics::leavingScreen() {
  try {
    flushEverythingPending();
    flushDiagnosticRecorder(std::chrono::seconds(3)).ignore();
  } catch (...) {
    // Leaving the screen goes on whatever the diagnostics do.
  }
}

const async::ZoneKey<bool>& ClientDiagnostics::backgroundWorkKey() {
  static const async::ZoneKey<bool> key{"diagnosticBackgroundWork"};
  return key;
}

bool ClientDiagnostics::inBackgroundWork() {
  const bool* marked = async::Zone::current().get(backgroundWorkKey());
  return marked != nullptr && *marked;
}

// ---- clocks ----

std::int64_t ClientDiagnostics::wallMs() {
  const auto since = clock().wallNow().time_since_epoch();
  return std::chrono::floor<std::chrono::milliseconds>(since).count();
}

std::int64_t ClientDiagnostics::nowMs() {
  DiagnosticsState& s = diagnosticsState();
  const time::MonoTime now = clock().now();
  if (!s.clockStart) s.clockStart = now;
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - *s.clockStart).count();
}

time::WallTime diagnosticsWallNow() { return clock().wallNow(); }

void ClientDiagnostics::reset() {
  DiagnosticsState& s = diagnosticsState();
  s.inFlight.clear();
  s.rollups.clear();
  s.series.reset();
  s.interactionCounts.clear();
  s.interactionRate.reset();
  s.interactionHour.reset();
  s.clockStart.reset();
}

}  // namespace korvel::app
