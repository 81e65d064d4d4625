// ClientDiagnostics: where its events go (the analytics recorder and the journal's writer)
// and what the requests' ends tell the neighbouring services.

#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/quality/diagnostics/app_start_timing.h"
#include "app/services/quality/diagnostics/client_diagnostics_state.h"
#include "app/services/quality/diagnostics/dns_failure_reporter.h"

namespace korvel::app {

namespace async = toolkit::async;

async::Future<void> recordDiagnosticAnywhere(const std::string& name, const json::Json& event) {
  return TrialOfferAnalytics::recordAnywhere(name, event);
}

DiagnosticRecorder captureDiagnosticRecorder() { return TrialOfferAnalytics::captureDiagnosticRecorder(); }

std::string diagnosticRecorderScope() { return TrialOfferAnalytics::diagnosticRecorderScope(); }

async::Future<void> flushDiagnosticRecorder(time::Duration timeout) { return AnalyticsQueueWriter::flushNow(timeout); }

void observeRequestEnd(bool countsForStart, bool failed, const std::exception_ptr& failure, const std::string& failover,
                       const std::string& origin) {
  if (countsForStart) AppStartTiming::observeApi(!failed);
  DnsFailureReporter::observe(failure, failover, origin);
}

void observeFailover(const toolkit::http::HttpException& failure, const std::string& failedOrigin) {
  DnsFailureReporter::observe(&failure, "switched", failedOrigin);
}

}  // namespace korvel::app
