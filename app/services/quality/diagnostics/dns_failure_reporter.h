#pragma once

// DnsFailureReporter: notices backend requests that failed because the system resolver could
// not look up the API host, and reports that at most once per five minutes as "dns_failure"
// with the number of such failures since the last report.
//
//   DnsFailureReporter::observe(error, "none", ApiEndpoint::originClass(url));   // request end
//   DnsFailureReporter::observe(error, "switched", originClass);                 // failover
//
// One failure seen both at its failover and at its request's end is counted once. Never
// fails; the recorder is not waited for. Runs on the app's event loop.

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/transport_error.h"

namespace korvel::app {

class DnsFailureReporter {
 public:
  static constexpr const char* kEvent = "dns_failure";

  // failover: "none", "switched" or "not_replayable"; origin: the API base's origin class.
  static void observe(const toolkit::http::HttpException* error, const std::string& failover,
                      const std::string& origin);
  static void observe(const std::exception_ptr& error, const std::string& failover, const std::string& origin);
  // Counts one host-lookup failure and reports when 300 s passed since the last report.
  static void report(const std::string& failover, const std::string& origin, const std::string& rcode);
  // "nxdomain", "temp_failure", "servfail", "no_data", "other", or "unknown" without a code.
  static std::string rcode(const toolkit::http::TransportError& error);
  // The transport error is a failed host lookup.
  static bool isHostLookup(const toolkit::http::TransportError& error);

  // On in every ordinary run.
  static bool& enabled();
  // The local clock (default: the current executor's wall clock).
  static std::function<time::WallTime()>& now();
  // Host-lookup failures since the last report.
  static int pending();
  static void resetForTesting();
};

}  // namespace korvel::app
