/*
 * Counts failed host lookups and passes them on as one analytics event per five-minute window.
 * Both observe overloads end in one filter: the error must carry no response, be a failed lookup
 * and not have been seen before for the same request; only then is report called. The state is one
 * function-local object without a lock, so calls belong on one thread. No timer runs: failures
 * held back by the window go out with the first failure after it.
 */
#include "app/services/quality/diagnostics/dns_failure_reporter.h"

#include <chrono>
#include <memory>
#include <vector>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/quality/diagnostics/quality_props.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr time::Duration kReportEvery = std::chrono::seconds(300);

// A failure already counted: its request (held weakly, so a finished request is forgotten)
// and what its transport said. The failover and the request's end see the same failure.
struct Reported {
  std::weak_ptr<http::RequestOptions> request;
  int osError = 0;
  std::string message;
};

struct ReporterState {
  bool enabled = true;
  std::function<time::WallTime()> now;
  std::vector<Reported> reported;
  // Empty until the first report, which is why the first failure goes out at once.
  std::optional<time::WallTime> lastReportAt;
  int pending = 0;
};

ReporterState& reporter() {
  static ReporterState s;
  return s;
}

std::function<time::WallTime()> defaultNow() {
  return [] {
    toolkit::async::Executor* executor = toolkit::async::Executor::current();
    return executor != nullptr ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
  };
}

// Marks the failure reported; false when it was already.
bool markReported(const http::HttpException& error) {
  std::vector<Reported>& reported = reporter().reported;
  // Requests that are gone are dropped first, so the list holds only failures of requests that
  // were still alive at the last call, plus the new one.
  std::erase_if(reported, [](const Reported& r) { return r.request.expired(); });
  const http::RequestOptionsPtr& request = error.requestOptions();
  const http::TransportError& transport = error.transportError();
  // Without request options there is nothing to compare, so such a failure counts each time it is
  // seen.
  if (request) {
    for (const Reported& r : reported) {
      // A request may fail again in another way; a different code or message makes that a new
      // failure.
      if (r.request.lock() == request && r.osError == transport.osError && r.message == transport.message) return false;
    }
    reported.push_back({request, transport.osError, transport.message});
  }
  return true;
}

}  // namespace

bool DnsFailureReporter::isHostLookup(const http::TransportError& error) {
  if (error.cause == http::FailureCause::hostLookup) return true;
  // The text is consulted for socket failures only, so the same words in another kind of failure
  // do not count.
  if (!http::isSocketCause(error.cause)) return false;
  return error.message.find("host lookup") != std::string::npos ||
         error.message.find("No address associated with hostname") != std::string::npos;
}

std::string DnsFailureReporter::rcode(const http::TransportError& error) {
  switch (error.osError) {
    // Zero is read as no code at all and kept apart from a code that is not listed.
    case 0:
      return "unknown";
    case 11001:
      return "nxdomain";
    case 11002:
      return "temp_failure";
    case 11003:
      return "servfail";
    case 11004:
      return "no_data";
    default:
      return "other";
  }
}

void DnsFailureReporter::observe(const http::HttpException* error, const std::string& failover,
                                 const std::string& origin) {
  try {
    if (error == nullptr || error->response() || !isHostLookup(error->transportError())) return;
    if (!markReported(*error)) return;
    report(failover, origin, rcode(error->transportError()));
  } catch (...) {
  }
}

void DnsFailureReporter::observe(const std::exception_ptr& error, const std::string& failover,
                                 const std::string& origin) {
  try {
    observe(http::asHttpException(error), failover, origin);
  } catch (...) {
  }
}

void DnsFailureReporter::report(const std::string& failover, const std::string& origin, const std::string& code) {
  try {
    ReporterState& s = reporter();
    if (!s.enabled) return;
    // Counted before the window test, so a held-back failure is part of the next report: failures
    // at 0, 10, 20 and 300 s give a count of 1 at 0 s and of 3 at 300 s.
    ++s.pending;
    const time::WallTime at = now()();
    // A clock that went back lets the report through.
    if (s.lastReportAt && at >= *s.lastReportAt && at - *s.lastReportAt < kReportEvery) return;
    s.lastReportAt = at;
    const json::Json props = QualityProps::clean({{"resolver", "system"},
                                                  {"target", "api"},
                                                  {"rcode", code},
                                                  {"origin", origin},
                                                  {"failover", failover},
                                                  {"count", s.pending}});
    // Cleared only once the count is in props; if building them throws, the failures stay pending.
    s.pending = 0;
    TrialOfferAnalytics::recordAnywhere(kEvent, props).ignore();
  } catch (...) {
  }
}

bool& DnsFailureReporter::enabled() { return reporter().enabled; }

std::function<time::WallTime()>& DnsFailureReporter::now() {
  ReporterState& s = reporter();
  // Also refills the clock after a reset, or after an empty function was assigned through the
  // returned reference.
  if (!s.now) s.now = defaultNow();
  return s.now;
}

int DnsFailureReporter::pending() { return reporter().pending; }

void DnsFailureReporter::resetForTesting() { reporter() = ReporterState{}; }

}  // namespace korvel::app
