#pragma once

// The static state of ClientDiagnostics, shared by its source files (not for other users):
// the requests in flight, the roll-up window, the failure series, the lifecycle tracker and
// the interaction counts. Created on first use, never freed.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/analytics/journal/rate_window.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/diagnostics/requests/failure_series.h"
#include "app/services/quality/diagnostics/requests/request_lifecycle.h"
#include "app/services/quality/diagnostics/requests/request_rollup.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"

namespace korvel::toolkit::ui {
class WidgetsBinding;
}

namespace korvel::app {

struct DiagnosticsState {
  std::deque<RequestDiagnosticContextPtr> inFlight;  // oldest first, at most 256
  RequestRollups rollups;
  std::optional<FailureSeries> series;

  RequestLifecycle lifecycle;
  bool lifecycleInstalled = false;
  toolkit::ui::WidgetsBinding* observedBinding = nullptr;
  std::unique_ptr<toolkit::ui::WidgetsBindingObserver> lifecycleObserver;

  // Pending interaction counts under kind NUL action, in the order first counted.
  std::vector<std::pair<std::string, std::int64_t>> interactionCounts;
  RateWindow interactionRate{20, 1'000};
  RateWindow interactionHour{5'000, 3'600'000};

  std::optional<time::MonoTime> clockStart;
};

DiagnosticsState& diagnosticsState();

// The event pipeline: the context, the properties, the request's final properties; then
// delivered through the request's recorder, else `recorder`, else anywhere.
toolkit::async::Future<void> recordThrough(const std::string& name, const json::Json& properties,
                                           const RequestDiagnosticContextPtr& request, const DiagnosticRecorder& recorder);

// The analytics recorder's side: an event for whoever is signed in (or anonymous), the
// recorder of the current account with its scope, and the bounded final flush.
toolkit::async::Future<void> recordDiagnosticAnywhere(const std::string& name, const json::Json& event);
DiagnosticRecorder captureDiagnosticRecorder();
std::string diagnosticRecorderScope();
toolkit::async::Future<void> flushDiagnosticRecorder(time::Duration timeout);

time::WallTime diagnosticsWallNow();

// What the end of a request tells the start timing and the host-lookup failure reports, and
// what a failover tells the latter.
void observeRequestEnd(bool countsForStart, bool failed, const std::exception_ptr& failure, const std::string& failover,
                       const std::string& origin);
void observeFailover(const toolkit::http::HttpException& failure, const std::string& failedOrigin);

}  // namespace korvel::app
